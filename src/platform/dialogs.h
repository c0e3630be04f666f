// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: the modal services a view gives the logic: message boxes and file dialogs. None has an
// owner window, so the main window stays usable while one is open.
#include <optional>
#include <string>

namespace platform {

enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgIcon { None, Error, Information };
enum class MsgResult { Ok, Yes, No, Cancel };

class DialogService {
 public:
  virtual ~DialogService() = default;
  // Shows the box and returns the button the user pressed; runs on the main thread.
  virtual MsgResult messageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                               MsgIcon icon) = 0;
  // A save or open dialog with a filter "description|pattern"; nothing when cancelled.
  virtual std::optional<std::string> saveFileName(const std::string& filter) = 0;
  virtual std::optional<std::string> openFileName(const std::string& filter) = 0;
};

}  // namespace platform
