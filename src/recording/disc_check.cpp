// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/disc_check.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "recording/service_outcome.h"

namespace recording {

namespace {

// Sectors read back per step: a MiB, small enough that a cancel is heard soon on a slow drive.
constexpr std::int32_t kPieceSectors = 512;
// Unsigned and 64 bits wide like the ISO's length, so the rounding and division below mix no
// signs.
constexpr std::uint64_t kSectorBytes = static_cast<std::uint64_t>(platform::kDiscSectorBytes);

}  // namespace

DiscCheck::DiscCheck(platform::RecordingService& service, platform::DeviceIo& files, platform::Hashing& hashing,
                     platform::BurnRequest request)
    : service_(service), files_(files), hashing_(hashing), request_(std::move(request)) {}

// iso_ stays null until begin() has opened the file, so a check that ended earlier has nothing to
// close.
DiscCheck::~DiscCheck() {
  if (iso_) static_cast<void>(iso_->close());  // only read
}

// begun_ is set before begin() runs, so the opening is tried once even if it fails. Call again
// only after Continue: a failed begin() can leave the hashers null, and finish() uses them
// unchecked.
DiscCheck::Step DiscCheck::step() {
  if (!begun_) {
    begun_ = true;
    return begin();
  }
  return comparePiece();
}

DiscCheck::Step DiscCheck::begin() {
  isoHash_ = hashing_.sha256();
  discHash_ = hashing_.sha256();
  // Tested before anything is opened, so a system without hashing is refused without touching the
  // ISO file or the drive.
  if (!isoHash_ || !discHash_) return failedWith(platform::Outcome::refused(kDiscNoHasher));
  platform::Result<platform::BlockHandlePtr> iso = files_.open(request_.isoPath, platform::OpenMode::ReadImage);
  if (!iso.ok()) return failedWith(platform::Outcome::io(iso.error));
  iso_ = std::move(iso.value);
  const platform::Result<std::uint64_t> length = iso_->length();
  if (!length.ok()) return failedWith(platform::Outcome::io(length.error));
  isoBytes_ = length.value;
  // Rounds up to whole sectors: 5000 bytes give (5000 + 2047) / 2048 = 3.
  totalSectors_ = static_cast<std::int64_t>((isoBytes_ + kSectorBytes - 1) / kSectorBytes);

  platform::ServiceResult<std::unique_ptr<platform::DiscReader>> disc =
      service_.openReadBack(request_.recorderId, request_.clientName);
  if (!disc.ok()) return failedWith(serviceFailure(disc.status.text));
  // A good status with no reader means that the disc cannot be read back, which is kept apart from
  // a failure.
  if (!disc.value) return {Kind::Unverifiable, 0, {}};
  disc_ = std::move(disc.value);
  isoPiece_.resize(static_cast<std::size_t>(kPieceSectors) * kSectorBytes);
  discPiece_.resize(isoPiece_.size());
  return {Kind::Continue, 0, {}};
}

DiscCheck::Step DiscCheck::comparePiece() {
  // An empty ISO file lands here on the first compare, with no piece read.
  if (position_ >= isoBytes_) return finish();
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(isoPiece_.size(), isoBytes_ - position_));
  // The drive gives whole sectors only, so the last piece is rounded up. For an ISO of 1,050,000
  // bytes the second piece wants 1424 bytes, which is 1 sector with 624 bytes of padding.
  const auto sectors = static_cast<std::int32_t>((want + kSectorBytes - 1) / kSectorBytes);
  // Divides evenly: a piece that is not the last is always 512 full sectors, so position_ is a
  // sector boundary whenever bytes remain.
  const std::int64_t first = static_cast<std::int64_t>(position_ / kSectorBytes);

  const platform::Result<std::size_t> read = iso_->readAt(position_, isoPiece_.data(), want);
  if (!read.ok()) return failedWith(platform::Outcome::io(read.error));
  // The ISO file is shorter than it was measured: it changed under the verify.
  if (read.value != want) return failedWith(platform::Outcome::shortTransfer());
  if (const platform::ServiceStatus status = disc_->read(first, sectors, discPiece_.data()); !status.ok) {
    return failedWith(serviceFailure(status.text));
  }
  if (const std::optional<std::size_t> at = firstDifference(want, static_cast<std::size_t>(sectors) * kSectorBytes)) {
    // The byte offset is within the piece, so the piece's first sector is added: byte 5000 of the
    // second piece is sector 512 + 2 = 514.
    return failedWith(platform::Outcome::mismatch(first + static_cast<std::int64_t>(*at / kSectorBytes)));
  }
  // Both hashes take the ISO's bytes only. With the padding in the disc's hash, an ISO file ending
  // inside a sector could not match.
  isoHash_->update(isoPiece_.data(), want);
  discHash_->update(discPiece_.data(), want);
  position_ += want;
  return {Kind::Continue, static_cast<std::int64_t>((position_ + kSectorBytes - 1) / kSectorBytes), {}};
}

// The whole sectors read back: the ISO's bytes, then the zeros that padded its last sector.
std::optional<std::size_t> DiscCheck::firstDifference(std::size_t isoBytes, std::size_t readBytes) const {
  const auto disc = discPiece_.begin();
  const auto iso = isoPiece_.begin();
  // Only the ISO's range is bounded here; the disc's buffer has the same size, so the comparison
  // stays inside it.
  const auto differs = std::mismatch(iso, iso + static_cast<std::ptrdiff_t>(isoBytes), disc);
  if (differs.first != iso + static_cast<std::ptrdiff_t>(isoBytes)) {
    return static_cast<std::size_t>(differs.first - iso);
  }
  const auto end = disc + static_cast<std::ptrdiff_t>(readBytes);
  // The search starts right after the ISO's bytes. When they fill their last sector the range is
  // empty and nothing is found.
  const auto padding =
      std::find_if(disc + static_cast<std::ptrdiff_t>(isoBytes), end, [](std::uint8_t b) { return b != 0; });
  if (padding != end) return static_cast<std::size_t>(padding - disc);
  return std::nullopt;
}

DiscCheck::Step DiscCheck::finish() {
  disc_.reset();  // the drive is free again before the disc comes out
  const std::optional<platform::Sha256Digest> iso = isoHash_->finish();
  const std::optional<platform::Sha256Digest> disc = discHash_->finish();
  // A digest that cannot be completed is reported as missing hashing, since nothing can then be
  // said about the disc.
  if (!iso || !disc) return failedWith(platform::Outcome::refused(kDiscNoHasher));
  // Every piece compared equal and yet the digests differ: the place is not known.
  if (*iso != *disc) return failedWith(platform::Outcome::mismatch(-1));
  return {Kind::Verified, totalSectors_, {}};
}

DiscCheck::Step DiscCheck::failedWith(platform::Outcome failure) { return {Kind::Failed, 0, std::move(failure)}; }

// The cancel is tested before each step, so one asked before the first step opens neither the file
// nor the disc.
DiscVerdict runDiscCheck(DiscCheck& check, const platform::CancelToken& cancel, const DiscProgress& progress) {
  for (;;) {
    if (cancel.requested()) return {platform::Outcome::cancelled()};
    DiscCheck::Step step = check.step();
    switch (step.kind) {
      case DiscCheck::Kind::Continue:
        // The first report comes from the opening step, with 0 sectors and the total already
        // known.
        if (progress) progress(step.sectors, check.totalSectors());
        break;
      case DiscCheck::Kind::Verified:
        return {platform::Outcome::success()};
      case DiscCheck::Kind::Unverifiable:
        // The outcome is a success because the burn itself was written; the second field carries
        // the missing verify.
        return {platform::Outcome::success(), Unverified::NoReadBack};
      case DiscCheck::Kind::Failed:
        // A read cut short by the cancel is the cancel's, not a failure of the disc.
        if (cancel.requested()) return {platform::Outcome::cancelled()};
        return {std::move(step.failure)};
    }
  }
}

}  // namespace recording
