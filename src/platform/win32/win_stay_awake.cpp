// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_stay_awake.h"

#include <future>
#include <thread>
#include <utility>

namespace win32 {

namespace {

// The request lives on a thread that does nothing else, so neither the thread that takes the
// hold nor the one that ends it matters.
class ExecutionStateHold final : public platform::StayAwake::Hold {
 public:
  explicit ExecutionStateHold(const WinStayAwake::SetState& setState)
      : thread_([setState, ended = ended_.get_future()]() {
          setState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
          ended.wait();
          setState(ES_CONTINUOUS);
        }) {}
  ~ExecutionStateHold() override {
    ended_.set_value();
    thread_.join();
  }
  ExecutionStateHold(const ExecutionStateHold&) = delete;
  ExecutionStateHold& operator=(const ExecutionStateHold&) = delete;

 private:
  std::promise<void> ended_;
  std::thread thread_;  // last: started once the promise exists
};

}  // namespace

WinStayAwake::WinStayAwake(SetState setState) : setState_(std::move(setState)) {}

std::unique_ptr<platform::StayAwake::Hold> WinStayAwake::hold(const std::string&) {
  return std::make_unique<ExecutionStateHold>(setState_);
}

}  // namespace win32
