// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checksum file beside an image, in sha256sum's format: one line per file, the digest in hex,
// two blanks (or a blank and "*"), the name; a line whose name holds "\" or a line break starts
// with "\" and escapes them, as sha256sum does, so `sha256sum -c` reads what is written here.
#include <optional>
#include <string>

#include "platform/hashing.h"

namespace copyengine {

// The file name in a path of either platform.
[[nodiscard]] std::string fileNameOf(const std::string& path);
// One line in sha256sum's format: the digest, two blanks, the name (escaped as sha256sum does).
[[nodiscard]] std::string checksumLine(const platform::Sha256Digest& digest, const std::string& name);
// The digest a NAME.sha256 gives for the file name: the line naming it, or the only line.
[[nodiscard]] std::optional<platform::Sha256Digest> parseChecksumFile(const std::string& text, const std::string& name);

}  // namespace copyengine
