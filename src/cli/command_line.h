// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's words: a verb, its operands and the options.
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class Verb { List, Save, Restore, Iso, Burn, Erase };

struct Options {
  bool json = false;  // list only
  bool verify = false;
  bool yes = false;
  bool shutdown = false;
  bool quiet = false;
  bool rescue = false;  // save and iso only
  int retries = 0;      // with rescue
};

struct Command {
  Verb verb = Verb::List;
  std::vector<std::string> operands;  // in the order the verb's synopsis names them
  Options options;
};

// What parsing gave: a command to run, or the text to print (help, version or the usage error)
// and the exit code to end with.
struct Parsed {
  std::optional<Command> command;
  std::string output;  // for standard output: help and version
  std::string error;   // for standard error: a usage error
  int exitCode = 0;
};

// args: the program's arguments, its own name first.
Parsed parseCommandLine(const std::vector<std::string>& args);

}  // namespace cli
