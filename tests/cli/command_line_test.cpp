// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::Verb;

// Feeds argument lists to cli::parseCommandLine and checks what comes back: exit code, verb,
// operands, options or error text. One table holds accepted and refused command lines, and a
// single loop judges them by the same steps; a separate test reads the help text. A row with exit
// code 0 must yield a command. A row with 2 must yield none, but a non-empty error, so its verb,
// operands and flags are only fillers that are not compared.
struct ParseCase {
  std::vector<std::string> args;
  int exitCode;
  Verb verb;
  std::vector<std::string> operands;
  bool yes;
  bool json;
};

TEST(CommandLineTest, VerbsOperandsOptionsAndUsageErrors) {
  const std::vector<ParseCase> cases{
      {{"list"}, 0, Verb::List, {}, false, false},
      {{"list", "--json"}, 0, Verb::List, {}, false, true},
      {{"--yes", "save", "E:", "e.dskraw"}, 0, Verb::Save, {"E:", "e.dskraw"}, true, false},
      // Options after the verb and its operands count as well.
      {{"restore", "e.dskraw", "PhysicalDrive1", "-y"}, 0, Verb::Restore, {"e.dskraw", "PhysicalDrive1"}, true, false},
      {{"iso", "CdRom0", "d.iso"}, 0, Verb::Iso, {"CdRom0", "d.iso"}, false, false},
      {{"burn", "d.iso", "/dev/sr0"}, 0, Verb::Burn, {"d.iso", "/dev/sr0"}, false, false},
      {{"erase", "/dev/sr0"}, 0, Verb::Erase, {"/dev/sr0"}, false, false},
      {{}, 2, Verb::List, {}, false, false},
      {{"save", "E:"}, 2, Verb::List, {}, false, false},
      {{"save", "E:", "a", "b"}, 2, Verb::List, {}, false, false},
      {{"copy", "E:", "a"}, 2, Verb::List, {}, false, false},
      {{"save", "--json", "E:", "a"}, 2, Verb::List, {}, false, false},
      {{"list", "--bogus"}, 2, Verb::List, {}, false, false},
      // An erase never shuts the machine down: asking for it is a mistake, not a silent no.
      {{"erase", "/dev/sr0", "--shutdown"}, 2, Verb::List, {}, false, false},
      // The three copies and the burn read back; an erase and a listing have nothing to read.
      {{"--verify", "burn", "d.iso", "/dev/sr0"}, 0, Verb::Burn, {"d.iso", "/dev/sr0"}, false, false},
      {{"--verify", "erase", "/dev/sr0"}, 2, Verb::List, {}, false, false},
      {{"list", "--verify"}, 2, Verb::List, {}, false, false},
      // A rescue reads a device into a file: save and iso only; retries only with it, no verify.
      {{"save", "--rescue", "E:", "e.dskraw"}, 0, Verb::Save, {"E:", "e.dskraw"}, false, false},
      {{"--rescue", "--retries", "3", "iso", "CdRom0", "d.iso"}, 0, Verb::Iso, {"CdRom0", "d.iso"}, false, false},
      {{"--rescue", "restore", "e.dskraw", "E:"}, 2, Verb::List, {}, false, false},
      {{"--rescue", "burn", "d.iso", "/dev/sr0"}, 2, Verb::List, {}, false, false},
      {{"--retries", "2", "save", "E:", "e.dskraw"}, 2, Verb::List, {}, false, false},
      {{"--rescue", "--retries", "-1", "save", "E:", "e.dskraw"}, 2, Verb::List, {}, false, false},
      {{"--rescue", "--verify", "save", "E:", "e.dskraw"}, 2, Verb::List, {}, false, false},
  };
  for (const ParseCase& c : cases) {
    // The parser expects the program's name first, as in argv, so the rows leave it out and it is
    // put in front here.
    std::vector<std::string> args{"sektoro-cli"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const cli::Parsed parsed = cli::parseCommandLine(args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(parsed.exitCode, c.exitCode) << parsed.error;
    // Ends the whole test at the first mismatch, so the later rows do not run. Past it, a missing
    // command can only mean a row that expects a refusal.
    ASSERT_EQ(parsed.command.has_value(), c.exitCode == 0);
    if (!parsed.command) {
      EXPECT_FALSE(parsed.error.empty());
      continue;
    }
    EXPECT_EQ(parsed.command->verb, c.verb);
    EXPECT_EQ(parsed.command->operands, c.operands);
    EXPECT_EQ(parsed.command->options.yes, c.yes);
    EXPECT_EQ(parsed.command->options.json, c.json);
    // The expected count comes from the row's shape, not from a field. The accepted iso row has
    // "--retries" as its second argument and expects 3; every other accepted row expects 0. The
    // size is tested first because {"list"} has no args[1]. An accepted row with another count, or
    // with the option elsewhere, needs this line changed.
    EXPECT_EQ(parsed.command->options.retries, c.args.size() > 2 && c.args[1] == "--retries" ? 3 : 0);
  }
}

TEST(CommandLineTest, HelpNamesEveryVerbAndEveryExitCode) {
  const cli::Parsed parsed = cli::parseCommandLine({"sektoro-cli", "--help"});
  // Help succeeds without a command, unlike the table's rows, where exit code 0 always comes with
  // one.
  EXPECT_EQ(parsed.exitCode, 0);
  EXPECT_FALSE(parsed.command.has_value());
  for (const char* word :
       {"list", "save", "restore", "iso", "burn", "erase", "--yes", "--shutdown", "--quiet", "0  success", "1  failure",
        "2  usage", "3  cancelled", "4  verify mismatch", "5  a rescue", "--rescue", "--retries"}) {
    EXPECT_NE(parsed.output.find(word), std::string::npos) << word;
  }
}

}  // namespace
