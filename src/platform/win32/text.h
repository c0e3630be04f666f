// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 inside the program, UTF-16 at the Windows API.
#include <string>

namespace win32 {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
std::string narrow(const wchar_t* utf16);

}  // namespace win32
