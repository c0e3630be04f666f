// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a preparation, a copy, a verify or a burn ended, as a value. The subsystems return it; the
// window turns it into its message boxes and the command line into its texts and exit codes.
#include <cstdint>
#include <string>
#include <utility>

#include "platform/os_result.h"

namespace platform {

struct Outcome {
  enum class Kind {
    Done,           // completed: the data is stored (and matched, where it was verified)
    Refused,        // not started or stopped by a rule: reason says which
    Io,             // the system refused a transfer: code holds its error
    Mismatch,       // read back different: sector is the first that differs, -1 when unknown
    ImageDamaged,   // the image's own record (its checksum, its compressed form) does not hold
    Cancelled,      // the user stopped it
    ShortTransfer,  // a transfer moved fewer bytes than asked, with no error of the system's
    Incomplete,     // a rescue ran to its end, but part of the source could not be read: reason says how much
  };
  Kind kind = Kind::Done;
  ErrorCode code = kSuccess;  // Io only
  std::int64_t sector = -1;   // Mismatch only
  // Refused: the text of the rule; Incomplete: what was not read, and where its map is; ImageDamaged: what does not
  // hold; ShortTransfer: which transfer, where it is not the copy's own; Io: a service's own text, where it reports no
  // system code.
  std::string reason;

  [[nodiscard]] bool done() const { return kind == Kind::Done; }

  static Outcome success() { return {}; }
  static Outcome refused(std::string why) { return {Kind::Refused, kSuccess, -1, std::move(why)}; }
  static Outcome io(ErrorCode error) { return {Kind::Io, error, -1, {}}; }
  static Outcome mismatch(std::int64_t firstSector) { return {Kind::Mismatch, kSuccess, firstSector, {}}; }
  static Outcome imageDamaged(std::string what) { return {Kind::ImageDamaged, kSuccess, -1, std::move(what)}; }
  static Outcome cancelled() { return {Kind::Cancelled, kSuccess, -1, {}}; }
  static Outcome shortTransfer() { return {Kind::ShortTransfer, kSuccess, -1, {}}; }
  static Outcome incomplete(std::string what) { return {Kind::Incomplete, kSuccess, -1, std::move(what)}; }
};

}  // namespace platform
