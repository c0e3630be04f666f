// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's text for an errno value.
#include <string>

namespace linuxplatform {

// strerror_r's text; empty when the system has none.
std::string errnoMessage(int code);

}  // namespace linuxplatform
