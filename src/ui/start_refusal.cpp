// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/start_refusal.h"

namespace ui {

// Shows an error box through the port passed in, without needing vcl::Application.
void showStartRefusal(platform::DialogService& dialogs, const std::string& message) {
  dialogs.messageBox(message, "Sektoro", platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

}  // namespace ui
