// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message boxes of the modules on a terminal: a message goes to standard error; a question is
// answered Yes by --yes, else asked on the terminal, and with no terminal to ask on it is refused.
#include "platform/console.h"
#include "platform/dialogs.h"

namespace cli {

// The text without the line ends and blanks a system's message carries at its end.
std::string withoutTrailingSpace(std::string text);

class TerminalDialogs : public platform::DialogService {
 public:
  TerminalDialogs(platform::Console& console, bool answerYes) : console_(console), answerYes_(answerYes) {}

  platform::MsgResult messageBox(const std::string& text, const std::string& caption, platform::MsgButtons buttons,
                                 platform::MsgIcon icon) override;
  // No dialog is shown: the command line names every file.
  std::optional<std::string> saveFileName(const std::string&) override { return std::nullopt; }
  std::optional<std::string> openFileName(const std::string&) override { return std::nullopt; }

  // Whether a question went unanswered for want of a terminal (and so counted as No).
  [[nodiscard]] bool unanswered() const { return unanswered_; }
  // Whether a message (an error) was shown.
  [[nodiscard]] bool messageShown() const { return messageShown_; }

 private:
  platform::Console& console_;
  bool answerYes_;
  bool unanswered_ = false;
  bool messageShown_ = false;
};

}  // namespace cli
