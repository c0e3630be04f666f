// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/long_path.h"

#include <vector>

#include "platform/win32/text.h"
#include "platform/win32/windows_api.h"

namespace win32 {

std::wstring longPath(const std::string& path) {
  const std::wstring wide = widen(path);
  if (wide.rfind(L"\\\\.\\", 0) == 0 || wide.rfind(L"\\\\?\\", 0) == 0 || wide.empty()) return wide;
  // The prefix turns off the system's own clean-up of the path ("/", ".", ".."): it is done here.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::vector<wchar_t> full(needed + 1, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return wide;
  const std::wstring made(full.data(), length);
  if (made.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + made.substr(2);
  if (made.size() >= 3 && made[1] == L':' && made[2] == L'\\') return L"\\\\?\\" + made;
  return made;
}

}  // namespace win32
