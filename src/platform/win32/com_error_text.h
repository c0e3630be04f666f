// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of a failed HRESULT from the recording service: IMAPI2's own message table
// (imapi2.dll as a message source), then the system's, then the texts of the documented
// E_IMAPI codes kept here (the service's codes are in no table of the system).
#include <cstdint>
#include <string>

namespace win32 {

// Empty when no table knows the code.
std::string comErrorText(std::uint32_t code);

// The kept text of a documented E_IMAPI code; empty for any other code.
std::string documentedImapiText(std::uint32_t code);

}  // namespace win32
