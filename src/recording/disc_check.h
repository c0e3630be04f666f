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
#include <vector>

#include "platform/cancel_token.h"
#include "platform/device_io.h"
#include "platform/hashing.h"
#include "platform/outcome.h"
#include "platform/recording.h"
#include "recording/outcome_text.h"

namespace recording {

// Why a verify could not be made where the system has no hashing: the reason of its refusal.
inline constexpr const char* kDiscNoHasher = "SHA-256 is not available on this system: the burn could not be verified.";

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
    std::int64_t sectors = 0;   // Continue: sectors compared so far
    platform::Outcome failure;  // Failed: a mismatch when the disc does not hold the ISO file, else
                                // why it could not be compared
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
  static Step failedWith(platform::Outcome failure);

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

// How a whole check ended, as the burn's outcome: done when verified, or when the service cannot
// read the disc back (unverified then says so); the check's failure; or cancelled.
struct DiscVerdict {
  platform::Outcome outcome;
  Unverified unverified = Unverified::No;
};
using DiscProgress = std::function<void(std::int64_t sectors, std::int64_t total)>;

// Runs the check to its end on the calling thread (the burn's worker). progress, when given, is
// told of every step that continues. A cancel asked between steps ends it as cancelled.
DiscVerdict runDiscCheck(DiscCheck& check, const platform::CancelToken& cancel, const DiscProgress& progress = {});

}  // namespace recording
