// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <sstream>

#include "sektoro_version.h"

namespace cli {

namespace {

// Turns the argument list into a Command, or into text and an exit code when there is nothing to
// run. CLI11 handles the syntax, writing options straight into the command and operands into two
// scratch slots that the verbs share. After the parse, the verb is read from the subcommand that
// matched, combinations of options the parser was not told about are refused by hand, and the
// operands are copied over. The command is set in the result only on the last path, so its
// presence tells a caller whether to run anything.
constexpr const char* kFooter = R"(Names: a volume by its letter (E:), a disk by its number (PhysicalDrive1), an optical
drive as CdRom0, a recorder by its row in `list` (or its path); on Linux also a device
path (/dev/sdb, /dev/loop3p1). `sektoro-cli list` shows them.

Exit codes:
  0  success
  1  failure or refusal (the reason, with the system's text, on standard error)
  2  usage error
  3  cancelled (Ctrl+C, or a question answered No)
  4  verify mismatch
  5  a rescue ended with part of the source unread (the image is incomplete; IMAGE.map
     says where))";

// Ties a subcommand to its enum value for the lookup after the parse. The pointer is borrowed: the
// parent CLI::App owns its subcommands.
struct Verbs {
  CLI::App* app;
  Verb verb;
};

}  // namespace

Parsed parseCommandLine(const std::vector<std::string>& args) {
  CLI::App app{"Sector by sector copies of disks, partitions and optical discs.", "sektoro-cli"};
  app.set_version_flag("--version", std::string("sektoro-cli ") + SEKTORO_VERSION);
  app.footer(kFooter);
  app.require_subcommand(1);
  // The options may come before or after the verb.
  app.fallthrough();

  Command command;
  // CLI11 keeps references to these fields and fills them during app.parse, so command has to stay
  // in place until then and is moved only at the end.
  Options& options = command.options;
  app.add_flag("--yes,-y", options.yes, "Answer Yes to every question");
  app.add_flag("--verify", options.verify,
               "Read the copy or the burnt disc back past the caches and compare its SHA-256 (a save leaves "
               "IMAGE.sha256)");
  app.add_flag("--shutdown", options.shutdown, "Shut the machine down when the copy or burn has ended");
  app.add_flag("--quiet,-q", options.quiet, "Show no progress");
  app.add_flag("--rescue", options.rescue,
               "save and iso: go on past what does not read, as GNU ddrescue does, with its map in IMAGE.map; "
               "an IMAGE with its IMAGE.map carries that rescue on");
  // A value outside the range, such as 1001, fails the parse and so ends with code 2.
  app.add_option("--retries", options.retries, "With --rescue: passes over the bad sectors at the end (default 0)")
      ->check(CLI::Range(0, 1000));

  // Each verb binds its operands to these same elements, which works because only one verb is
  // parsed. CLI11 holds references to the elements, so the vectors must not be resized before the
  // parse.
  std::vector<std::string> first(1);
  std::vector<std::string> second(1);
  std::vector<Verbs> verbs;
  // Subcommands inherit the fallthrough setting when they are added, so they must be added after
  // it is set. It lets `save E: d.img --verify` reach the --verify that belongs to the parent.
  CLI::App* list = app.add_subcommand("list", "Volumes, disks, optical drives and recorders, with their figures");
  list->add_flag("--json", options.json, "One JSON object per row");
  verbs.push_back({list, Verb::List});

  CLI::App* save = app.add_subcommand("save", "A volume or disk to a raw image file");
  save->add_option("SOURCE", first[0], "The volume or disk to read")->required();
  save->add_option("IMAGE", second[0], "The image file to write (it must not exist)")->required();
  verbs.push_back({save, Verb::Save});

  CLI::App* restore = app.add_subcommand("restore", "An image onto a volume or disk");
  restore->add_option("IMAGE", first[0], "The image file to read")->required();
  restore->add_option("TARGET", second[0], "The volume or disk to write")->required();
  verbs.push_back({restore, Verb::Restore});

  CLI::App* iso = app.add_subcommand("iso", "An optical disc to an ISO file");
  iso->add_option("DRIVE", first[0], "The optical drive to read")->required();
  iso->add_option("ISO", second[0], "The ISO file to write (it must not exist)")->required();
  verbs.push_back({iso, Verb::Iso});

  CLI::App* burn = app.add_subcommand("burn", "An ISO file onto a blank disc");
  burn->add_option("ISO", first[0], "The ISO file to burn")->required();
  burn->add_option("RECORDER", second[0], "The recorder holding the disc")->required();
  verbs.push_back({burn, Verb::Burn});

  CLI::App* erase = app.add_subcommand("erase", "A quick erase of the rewritable disc in a recorder");
  erase->add_option("RECORDER", first[0], "The recorder holding the disc")->required();
  verbs.push_back({erase, Verb::Erase});

  // These pointers borrow from args, which outlives the parse. The program's own name stays in as
  // argv[0], where CLI11 expects it.
  std::vector<const char*> argv;
  argv.reserve(args.size());
  for (const std::string& arg : args) argv.push_back(arg.c_str());

  Parsed parsed;
  std::ostringstream out;
  std::ostringstream err;
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    // A request for help or the version also arrives as a ParseError: exit writes its text to out
    // and returns 0, while a real error goes to err.
    parsed.exitCode = app.exit(error, out, err);
    // A usage error is code 2 whatever the parser's own number for it.
    if (parsed.exitCode != 0) parsed.exitCode = 2;
    parsed.output = out.str();
    parsed.error = err.str();
    return parsed;
  }
  for (const Verbs& v : verbs) {
    if (v.app->parsed()) command.verb = v.verb;
  }
  // This option sits on the parent, so the parser accepts it with every verb and the verbs it does
  // not fit are turned away here. --json needs no such check, being known to list alone.
  if (options.verify && (command.verb == Verb::List || command.verb == Verb::Erase)) {
    parsed.error = "--verify applies to save, restore, iso and burn.\n";
    parsed.exitCode = 2;
    return parsed;
  }
  const bool copiesFromDevice = command.verb == Verb::Save || command.verb == Verb::Iso;
  if (options.rescue && !copiesFromDevice) {
    parsed.error = "--rescue applies to save and iso.\n";
    parsed.exitCode = 2;
    return parsed;
  }
  // Only the value is tested, so `--retries 0` without --rescue passes, the same as leaving it
  // out.
  if (options.retries > 0 && !options.rescue) {
    parsed.error = "--retries applies with --rescue.\n";
    parsed.exitCode = 2;
    return parsed;
  }
  if (options.rescue && options.verify) {
    parsed.error = "--verify does not apply to a rescue: what could not be read has nothing to compare.\n";
    parsed.exitCode = 2;
    return parsed;
  }
  if (command.verb == Verb::Erase && options.shutdown) {
    parsed.error = "--shutdown applies to save, restore, iso and burn; an erase does not shut down.\n";
    parsed.exitCode = 2;
    return parsed;
  }
  // runCommand reads operands by position, so first goes before second: `save E: d.img` gives
  // {"E:", "d.img"}, erase gives one entry and list none.
  if (command.verb != Verb::List) command.operands.push_back(first[0]);
  if (command.verb != Verb::List && command.verb != Verb::Erase) command.operands.push_back(second[0]);
  parsed.command = std::move(command);
  return parsed;
}

}  // namespace cli
