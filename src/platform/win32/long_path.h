// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paths of any length for the file calls: a full path with the "\\?\" prefix passes the system's
// MAX_PATH limit whatever the machine's long-path setting.
#include <string>

namespace win32 {

// "C:\a\b" -> "\\?\C:\a\b", "\\server\share\a" -> "\\?\UNC\server\share\a", a relative path
// made full first. Device names ("\\.\C:") and prefixed paths stay as they are.
std::wstring longPath(const std::string& path);

}  // namespace win32
