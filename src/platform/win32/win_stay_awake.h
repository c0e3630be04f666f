// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stay-awake port on Windows: a thread of the hold's own asks SetThreadExecutionState for the
// system to stay awake (the request belongs to the thread that makes it), and takes it back when
// the hold ends. A process that ends, however it ends, takes its requests with it.
#include <functional>

#include "platform/stay_awake.h"
#include "platform/win32/windows_api.h"

namespace win32 {

class WinStayAwake final : public platform::StayAwake {
 public:
  using SetState = std::function<EXECUTION_STATE(EXECUTION_STATE)>;
  // setState: the system's SetThreadExecutionState (tests give one that records).
  explicit WinStayAwake(SetState setState = SetThreadExecutionState);

  std::unique_ptr<Hold> hold(const std::string& why) override;

 private:
  SetState setState_;
};

}  // namespace win32
