// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's message text for an error code.
#include "ui/faqja1.h"

namespace faqja1 {

std::string TForm1::systemmessage(platform::ErrorCode code) { return ports.devices.systemMessage(code); }

}  // namespace faqja1
