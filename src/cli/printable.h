// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts for a terminal. A label, a drive's name or a path is whatever bytes a file system or a
// device holds: a control character there (an escape sequence, a line break, a C1 control) is
// written as \xNN, so it can neither drive the terminal nor forge a line of the output.
#include <string>
#include <string_view>

namespace cli {

// Every control character escaped, line breaks too: for a device's or a file system's text.
std::string printable(std::string_view text);
// The same for each line of a text the command line prints, its line breaks kept.
std::string printableLines(std::string_view text);

}  // namespace cli
