// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes and file dialogs on Qt.
#include "platform/dialogs.h"

namespace qtview {

class QtDialogService : public platform::DialogService {
 public:
  // The box has no owner and is not modal: the windows stay usable (Cancel among them) while the
  // caller waits for the answer in a nested event loop.
  platform::MsgResult messageBox(const std::string& text, const std::string& caption, platform::MsgButtons buttons,
                                 platform::MsgIcon icon) override;
  std::optional<std::string> saveFileName(const std::string& filter) override;
  std::optional<std::string> openFileName(const std::string& filter) override;
};

}  // namespace qtview
