// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_program.h"

#include <exception>

#include "cli/printable.h"
#include "cli/session.h"
#include "platform/vcl/forms.h"

namespace cli {

// Turns a parsed command line into one verb's run and its exit code, and holds the Session helpers
// the verbs share for messages, questions and shutdown. runCli parses first, then installs its own
// vcl::Application over terminal dialogs, because ask reaches the user through that global.
// runCommand picks the verb's function and passes its return value back; a std::exception thrown
// on the way becomes a message and a failure code through fail.
int Session::fail(const std::string& text) const {
  console().writeError(std::string("Sektoro: ") + printableLines(withoutTrailingSpace(text)) + "\n");
  return kExitFailure;
}

void Session::note(const std::string& text) const {
  if (!options_.quiet) console().writeError(printableLines(text) + "\n");
}

int Session::ask(const std::string& question) const {
  const platform::MsgResult answer = vcl::Application->MessageBox(
      question, vcl::Application->Title, platform::MsgButtons::YesNo, platform::MsgIcon::Error);
  if (answer == platform::MsgResult::Yes) return kExitSuccess;
  // Unanswered for want of a terminal: a refusal. Answered No, or Ctrl+C: the user's cancel.
  return dialogs_.unanswered() ? kExitFailure : kExitCancelled;
}

// Quiet wins over the terminal test; without it, standard error sent to a file or pipe gets Plain
// instead of Redrawn.
ProgressLine::Mode Session::progressMode() const {
  if (options_.quiet) return ProgressLine::Mode::Quiet;
  return console().errorIsTerminal() ? ProgressLine::Mode::Redrawn : ProgressLine::Mode::Plain;
}

void Session::shutdownIfAsked() const {
  if (!options_.shutdown) return;
  note("Shutting down.");
  ports().power.shutdown();
}

namespace {

int runCommand(const Session& session, const Command& command) {
  // The indexes below rely on parseCommandLine, which hands over a command only with the operands
  // its verb requires.
  const std::vector<std::string>& operand = command.operands;
  switch (command.verb) {
    case Verb::List:
      return listDevices(session);
    case Verb::Save:
      return saveImage(session, operand[0], operand[1]);
    case Verb::Restore:
      return restoreImage(session, operand[0], operand[1]);
    case Verb::Iso:
      return saveIso(session, operand[0], operand[1]);
    case Verb::Burn:
      return burnIso(session, operand[0], operand[1]);
    case Verb::Erase:
      return eraseDisc(session, operand[0]);
  }
  return kExitUsage;
}

}  // namespace

int runCli(const std::vector<std::string>& args, const Environment& environment) {
  const Parsed parsed = parseCommandLine(args);
  if (!parsed.output.empty()) environment.console.writeOutput(parsed.output);
  if (!parsed.error.empty()) environment.console.writeError(parsed.error);
  // Help, version and usage errors end here, before the global Application is touched.
  if (!parsed.command) return parsed.exitCode;

  const Command& command = *parsed.command;
  TerminalDialogs dialogs(environment.console, command.options.yes);
  vcl::TApplication application(dialogs, nullptr);
  vcl::TApplication* const previous = vcl::Application;
  vcl::Application = &application;
  const Session session(environment, command.options, dialogs);
  int code = kExitFailure;
  try {
    code = runCommand(session, command);
  } catch (const std::exception& error) {
    // What the window's application-wide handler would show, such as a figure that does not parse.
    code = session.fail(error.what());
  }
  // application is a local, so the global must stop pointing at it before this function returns.
  vcl::Application = previous;
  return code;
}

}  // namespace cli
