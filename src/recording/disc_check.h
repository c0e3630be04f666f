// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The verify of a burn: the disc just burnt is read back a piece at a time and compared with the
// ISO file, both hashed (SHA-256) on the way; it passes only when every byte and the two digests
// agree. A difference is named by its first 2048-byte sector. An ISO file that ends inside a
// sector was burnt padded with zeros, so the rest of that sector must read as zeros.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cancel_token.h"
#include "platform/device_io.h"
#include "platform/hashing.h"
#include "platform/recording.h"

namespace recording {

// Texts of a verify that did not pass, or could not be made.
[[nodiscard]] std::string differingDiscSectorText(std::int64_t sector);
inline constexpr const char* kDiscUnlocatedDifference =
    "Verification failed: what was read back from the disc differs from the ISO file.";
inline constexpr const char* kDiscNoHasher = "SHA-256 is not available on this system: the burn could not be verified.";
inline constexpr const char* kIsoChanged =
    "The ISO file changed while the disc was verified: the burn could not be verified.";
inline constexpr const char* kNoReadBack =
    "The recording service cannot read this disc back: the burn was written but not verified.";

class DiscCheck {
 public:
  DiscCheck(platform::RecordingService& service, platform::DeviceIo& files, platform::Hashing& hashing,
            platform::BurnRequest request);
  ~DiscCheck();
  DiscCheck(const DiscCheck&) = delete;
  DiscCheck& operator=(const DiscCheck&) = delete;

  enum class Kind { Continue, Verified, Unverifiable, Failed };
  struct Step {
    Kind kind = Kind::Continue;
    std::int64_t sectors = 0;  // Continue: sectors compared so far
    std::string text;          // Failed, Unverifiable: what the user is told
    bool differs = false;      // Failed: the disc does not hold the ISO file (not a read that failed)
  };
  // On the burn's worker, after the burn completed: the first call opens the ISO file and the
  // disc, every later one compares one piece.
  Step step();
  // The sectors the check reads in all; known once the first step has continued.
  [[nodiscard]] std::int64_t totalSectors() const { return totalSectors_; }

 private:
  Step begin();
  Step comparePiece();
  Step finish();
  // Where the piece read back first differs, as a byte of the piece; nothing when it holds the
  // ISO's bytes and then zeros.
  [[nodiscard]] std::optional<std::size_t> firstDifference(std::size_t isoBytes, std::size_t readBytes) const;
  Step failedWith(platform::ErrorCode code);

  platform::RecordingService& service_;
  platform::DeviceIo& files_;
  platform::Hashing& hashing_;
  platform::BurnRequest request_;
  bool begun_ = false;
  platform::BlockHandlePtr iso_;
  std::unique_ptr<platform::DiscReader> disc_;
  std::unique_ptr<platform::Sha256> isoHash_;
  std::unique_ptr<platform::Sha256> discHash_;
  std::vector<std::uint8_t> isoPiece_;
  std::vector<std::uint8_t> discPiece_;
  std::uint64_t isoBytes_ = 0;
  std::uint64_t position_ = 0;  // bytes compared so far
  std::int64_t totalSectors_ = 0;
};

// How a whole check ended, as the burn's outcome: done when verified, or when it could not be made
// (notice then says so); failed with the check's text; or cancelled.
struct DiscVerdict {
  platform::JobOutcome outcome;
  std::string notice;
  bool differs = false;  // failed because the disc does not hold the ISO file
};
using DiscProgress = std::function<void(std::int64_t sectors, std::int64_t total)>;

// Runs the check to its end on the calling thread (the burn's worker). progress, when given, is
// told of every step that continues. A cancel asked between steps ends it as cancelled.
DiscVerdict runDiscCheck(DiscCheck& check, const platform::CancelToken& cancel, const DiscProgress& progress = {});

}  // namespace recording
