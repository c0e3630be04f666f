// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Owns a kernel handle; closes it once, with the result kept for whoever asks.
#include <utility>

#include "platform/win32/windows_macros.h"

namespace win32 {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, invalidHandle())) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, invalidHandle());
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { close(); }

  [[nodiscard]] HANDLE get() const { return handle_; }
  [[nodiscard]] bool valid() const { return handle_ != invalidHandle() && handle_ != nullptr; }
  // Returns the system's error code of the close, 0 when it succeeded or nothing was open.
  DWORD close() {
    if (!valid()) return ERROR_SUCCESS;
    const HANDLE handle = std::exchange(handle_, invalidHandle());
    return CloseHandle(handle) ? ERROR_SUCCESS : GetLastError();
  }

 private:
  HANDLE handle_ = invalidHandle();
};

}  // namespace win32
