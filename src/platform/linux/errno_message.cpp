// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/errno_message.h"

#include <cstring>

namespace linuxplatform {

namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer); take either.
[[maybe_unused]] const char* textOf(const char* gnuResult, const char*) { return gnuResult; }
[[maybe_unused]] const char* textOf(int xsiResult, const char* buffer) { return xsiResult == 0 ? buffer : ""; }

}  // namespace

std::string errnoMessage(int code) {
  char buffer[256] = {};
  return textOf(strerror_r(code, buffer, sizeof buffer), buffer);
}

}  // namespace linuxplatform
