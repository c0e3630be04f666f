// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal_dialogs.h"

#include <algorithm>
#include <cctype>

#include "cli/printable.h"

namespace cli {

namespace {

constexpr const char* kNoTerminal = "No terminal to answer on: nothing was done. Give --yes to answer Yes.\n";

// Removes white space anywhere in the answer and ignores case, so " YES " counts and an empty line
// does not. The casts to unsigned char matter because tolower and isspace are undefined for
// negative values.
bool isYes(std::string answer) {
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  answer.erase(std::remove_if(answer.begin(), answer.end(),
                              [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }),
               answer.end());
  return answer == "y" || answer == "yes";
}

}  // namespace

std::string withoutTrailingSpace(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) text.pop_back();
  return text;
}

// The branches run in order: a plain message needs no answer, then --yes, then the terminal check,
// and only then is a line read.
platform::MsgResult TerminalDialogs::messageBox(const std::string& message, const std::string& caption,
                                                platform::MsgButtons buttons, platform::MsgIcon) {
  const std::string text = printableLines(withoutTrailingSpace(message));
  if (buttons == platform::MsgButtons::Ok) {
    messageShown_ = true;
    console_.writeError(printable(caption) + ": " + text + "\n");
    return platform::MsgResult::Ok;
  }
  // Comes before the terminal check, so --yes also works with redirected input.
  if (answerYes_) {
    console_.writeError(text + " Yes (--yes)\n");
    return platform::MsgResult::Yes;
  }
  if (!console_.inputIsTerminal()) {
    // Records that this No came from having nobody to ask, which the return value alone cannot
    // tell.
    unanswered_ = true;
    console_.writeError(text + "\n" + kNoTerminal);
    return platform::MsgResult::No;
  }
  console_.writeError(text + " [y/N] ");
  const std::optional<std::string> answer = console_.readLine();
  // Without a line read, the cursor may still stand after the prompt, so the line is ended here.
  // The result is No.
  if (!answer) console_.writeError("\n");
  return answer && isYes(*answer) ? platform::MsgResult::Yes : platform::MsgResult::No;
}

}  // namespace cli
