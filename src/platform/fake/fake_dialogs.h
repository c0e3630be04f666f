// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Scripted answers to message boxes and file dialogs, with every call recorded.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace fake {

struct ShownMessage {
  std::string text;
  std::string caption;
  platform::MsgButtons buttons;
  platform::MsgIcon icon;
};

class FakeDialogs : public platform::DialogService {
 public:
  // Answers in order; when none is left a box answers Ok (Ok boxes) or No (questions).
  std::deque<platform::MsgResult> answers;
  // File dialog answers in order; nullopt is a cancel; none left is a cancel.
  std::deque<std::optional<std::string>> fileAnswers;
  std::vector<ShownMessage> shown;
  std::vector<std::string> fileDialogFilters;
  // Runs while a box is open (before it is answered), e.g. to act as the user meanwhile.
  std::function<void(const ShownMessage&)> whileOpen;

  platform::MsgResult messageBox(const std::string& text, const std::string& caption, platform::MsgButtons buttons,
                                 platform::MsgIcon icon) override;
  std::optional<std::string> saveFileName(const std::string& filter) override;
  std::optional<std::string> openFileName(const std::string& filter) override;

  // Texts of the boxes shown, in order.
  [[nodiscard]] std::vector<std::string> texts() const;

 private:
  std::optional<std::string> nextFile(const std::string& filter);
};

}  // namespace fake
