// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/text.h"

#include <cwchar>

#include "platform/win32/windows_api.h"

namespace win32 {

// Converts between UTF-8 and UTF-16 with two calls each way: the first, given no output buffer,
// returns the length needed, and the second fills a string of that size. Lengths are passed
// explicitly, so no terminator is counted: "é" is 2 bytes in UTF-8 and 1 wchar_t. Empty text, or a
// failed first call, gives an empty string.
std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (wide <= 0) return {};
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), wide);
  return out;
}

std::string narrow(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

// Reads up to the first NUL; the std::wstring form also converts NULs inside the text.
std::string narrow(const wchar_t* utf16) { return utf16 == nullptr ? std::string() : narrow(std::wstring(utf16)); }

}  // namespace win32
