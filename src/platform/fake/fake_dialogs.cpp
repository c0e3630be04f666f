// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/fake_dialogs.h"

namespace fake {

// Answers message boxes and file dialogs from queues the test fills, recording each call before
// its answer is taken. The hook runs between those two steps, so an answer it queues still serves
// the box that is open. Save and open dialogs draw on one shared queue, so their answers must be
// queued in the order the dialogs will come up.
platform::MsgResult FakeDialogs::messageBox(const std::string& text, const std::string& caption,
                                            platform::MsgButtons buttons, platform::MsgIcon icon) {
  shown.push_back({text, caption, buttons, icon});
  if (whileOpen) whileOpen(shown.back());
  if (!answers.empty()) {
    const platform::MsgResult answer = answers.front();
    answers.pop_front();
    return answer;
  }
  return buttons == platform::MsgButtons::Ok ? platform::MsgResult::Ok : platform::MsgResult::No;
}

std::optional<std::string> FakeDialogs::nextFile(const std::string& filter) {
  fileDialogFilters.push_back(filter);
  // An empty queue and a queued nullopt look the same to the caller: both are a cancel.
  if (fileAnswers.empty()) return std::nullopt;
  auto answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

std::optional<std::string> FakeDialogs::saveFileName(const std::string& filter) { return nextFile(filter); }

std::optional<std::string> FakeDialogs::openFileName(const std::string& filter) { return nextFile(filter); }

std::vector<std::string> FakeDialogs::texts() const {
  std::vector<std::string> out;
  out.reserve(shown.size());
  for (const auto& m : shown) out.push_back(m.text);
  return out;
}

}  // namespace fake
