// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// COM on the current thread for as long as the object lives. A thread that already has COM in
// another model keeps it, and this object then does not uninitialise it.
#include "platform/win32/windows_macros.h"

namespace win32 {

class ComApartment {
 public:
  explicit ComApartment(DWORD model) : result_(CoInitializeEx(nullptr, model)) {}
  ~ComApartment() {
    if (owned()) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // S_OK and S_FALSE both must be balanced by CoUninitialize.
  [[nodiscard]] bool owned() const { return !failed(result_); }
  [[nodiscard]] HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

// The calling thread's COM, joined once per thread (free-threaded unless the thread chose
// otherwise first) and left when the thread ends.
void ensureComOnThisThread();

}  // namespace win32
