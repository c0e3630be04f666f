// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's exit codes, as --help and the README give them.
namespace cli {

enum ExitCode : int {
  kExitSuccess = 0,
  kExitFailure = 1,    // the job failed or was refused; the reason is on standard error
  kExitUsage = 2,      // the command line was wrong
  kExitCancelled = 3,  // Ctrl+C, or a question answered No
  kExitVerifyMismatch = 4,
  kExitIncomplete = 5,  // a rescue ended with part of the source unread; its places are in IMAGE.map
};

}  // namespace cli
