// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/system_message.h"

#include <memory>

#include "platform/win32/text.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

namespace {

// Fetches the system's text for a code into a buffer the system allocates, and returns it as
// UTF-8; the deleter frees that buffer on every way out.
struct LocalFreeDeleter {
  void operator()(wchar_t* text) const { LocalFree(text); }
};

}  // namespace

std::string systemMessage(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the call wants the address of the pointer, hence the cast. IGNORE_INSERTS
  // leaves marks such as %1 in place, as no arguments are given.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                     nullptr, code, userDefaultLanguage(), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, LocalFreeDeleter> owned(buffer);
  if (length == 0 || buffer == nullptr) return {};
  return narrow(std::wstring(buffer, length));
}

}  // namespace win32
