// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's own text for an error code or an HRESULT, in the user's default language.
#include <cstdint>
#include <string>

namespace win32 {

// Empty when the system has no text for the code. The closing line break is kept.
std::string systemMessage(std::uint32_t code);

}  // namespace win32
