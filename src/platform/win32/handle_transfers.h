// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A transfer ring's positioned reads and writes on a handle: ReadFile and WriteFile with the
// offset in the call. Each worker's synchronous transfer in flight is cancelled through its own
// thread (CancelSynchronousIo).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/transfer/positioned_transfers.h"
#include "platform/win32/kernel_calls.h"

namespace win32 {

class HandleTransfers final : public transfer::PositionedTransfers {
 public:
  HandleTransfers(KernelCalls& calls, HANDLE handle) : calls_(calls), handle_(handle) {}

  // A read that starts at or past a file's end gives nothing.
  transfer::Moved read(std::byte* into, std::size_t bytes, std::uint64_t offset) override;
  transfer::Moved write(const std::byte* data, std::size_t bytes, std::uint64_t offset) override;
  std::unique_ptr<transfer::InFlightCancel> cancelOfThisThread() override;
  [[nodiscard]] platform::ErrorCode cancelledCode() const override { return ERROR_OPERATION_ABORTED; }
  [[nodiscard]] platform::ErrorCode noProgressCode() const override { return ERROR_WRITE_FAULT; }

 private:
  KernelCalls& calls_;
  HANDLE handle_;
};

}  // namespace win32
