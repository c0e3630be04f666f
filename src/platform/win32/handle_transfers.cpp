// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/handle_transfers.h"

#include <utility>

#include "platform/win32/unique_handle.h"

namespace win32 {

namespace {

class ThreadCancel final : public transfer::InFlightCancel {
 public:
  ThreadCancel(KernelCalls& calls, UniqueHandle thread) : calls_(calls), thread_(std::move(thread)) {}
  void cancel() override { calls_.cancelSynchronousIo(thread_.get()); }

 private:
  KernelCalls& calls_;
  UniqueHandle thread_;
};

}  // namespace

transfer::Moved HandleTransfers::read(std::byte* into, std::size_t bytes, std::uint64_t offset) {
  DWORD done = 0;
  if (calls_.readFileAt(handle_, into, static_cast<DWORD>(bytes), offset, &done)) return {done, platform::kSuccess};
  const DWORD code = GetLastError();
  return {0, code == ERROR_HANDLE_EOF ? platform::kSuccess : code};
}

transfer::Moved HandleTransfers::write(const std::byte* data, std::size_t bytes, std::uint64_t offset) {
  DWORD done = 0;
  if (calls_.writeFileAt(handle_, data, static_cast<DWORD>(bytes), offset, &done)) return {done, platform::kSuccess};
  return {0, GetLastError()};
}

std::unique_ptr<transfer::InFlightCancel> HandleTransfers::cancelOfThisThread() {
  UniqueHandle self(OpenThread(THREAD_TERMINATE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentThreadId()));
  if (!self.valid()) return nullptr;
  return std::make_unique<ThreadCancel>(calls_, std::move(self));
}

}  // namespace win32
