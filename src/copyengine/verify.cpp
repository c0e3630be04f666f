// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/verify.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "copyengine/outcome_text.h"

namespace copyengine {

namespace {

// The read-back moves this much per call: whole aligned pieces, as unbuffered reads need.
constexpr std::size_t kPiece = std::size_t{1} << 20;
static_assert(kPiece % platform::kReadBackAlignment == 0);
constexpr const char* kStoredUnread =
    "The compressed image was read back equal, but not to its last byte, so no checksum of the file was written.";
// A checksum file is a line or a few; anything longer is not one.
constexpr std::uint64_t kChecksumFileLimit = 64ULL * 1024;

// A file's read-back asks for whole aligned pieces and may reach past its end; a device's asks
// for the copied sectors only (they are whole), never past the device's end.
std::uint64_t readLength(std::uint64_t bytes, bool file) {
  if (!file) return bytes;
  return (bytes + platform::kReadBackAlignment - 1) / platform::kReadBackAlignment * platform::kReadBackAlignment;
}

}  // namespace

VerifyPlan saveVerifyPlan(const std::string& imagePath, platform::ImageStorage storage) {
  VerifyPlan plan;
  plan.destination = imagePath;
  plan.decodesReadBack = storage == platform::ImageStorage::Zstd;
  plan.checksumPath = imagePath + ".sha256";
  plan.imageName = fileNameOf(imagePath);
  return plan;
}

VerifyPlan restoreVerifyPlan(platform::DeviceIo& devices, const std::string& imagePath,
                             const std::string& destination) {
  VerifyPlan plan;
  plan.destination = destination;
  plan.imageName = fileNameOf(imagePath);
  const std::string checksumPath = imagePath + ".sha256";
  // Read before the target is touched. One that is missing, too long, not a plain file (a link,
  // a pipe that would never answer) or holds no digest for the image checks nothing.
  const platform::Result<std::string> text = devices.readSmallFile(checksumPath, kChecksumFileLimit);
  if (!text.ok()) return plan;
  plan.expectedImage = parseChecksumFile(text.value, plan.imageName);
  plan.expectedFrom = fileNameOf(checksumPath);
  return plan;
}

void Verifier::AlignedFree::operator()(std::uint8_t* p) const {
  ::operator delete[](p, std::align_val_t{platform::kReadBackAlignment});
}

Verifier::Verifier(platform::DeviceIo& devices, platform::Hashing& hashing, VerifyPlan plan)
    : devices_(devices), hashing_(hashing), plan_(std::move(plan)) {}

Verifier::~Verifier() = default;

void Verifier::hashFromStart(CopyJob& job) {
  std::unique_ptr<platform::Sha256> hash = hashing_.sha256();
  if (!hash) return;  // the verify says so when it begins
  copyHash_ = std::make_unique<HashPipe>(std::move(hash));
  job.ontransfer = [this](const std::uint8_t* data, std::size_t bytes) {
    copyHash_->add(data, bytes);
    hashedBytes_ += bytes;
  };
  // A compressed image's checksum file describes the file as stored, not what it decodes to.
  if (plan_.expectedImage && job.imagehandle && job.imagehandle->storedImage()) hashStored(*job.imagehandle);
}

void Verifier::keepReadBack(CopyJob& job, Direction direction) {
  // A device is opened again by its name, which the platform binds to the device's identity.
  if (direction != Direction::DeviceToFile || !job.imagehandle) return;
  readBackOpener_ = job.imagehandle->readBackOpener();
}

void Verifier::hashStored(platform::BlockHandle& decoding) {
  std::unique_ptr<platform::Sha256> hash = hashing_.sha256();
  if (!hash) return;
  storedHash_ = std::make_unique<HashPipe>(std::move(hash));
  storedHashed_ = 0;
  decoding.watchStored([this](const std::uint8_t* data, std::size_t bytes) {
    storedHash_->add(data, bytes);
    storedHashed_ += bytes;
  });
}

Verifier::Step Verifier::step(CopyJob& job, Direction direction) {
  switch (phase_) {
    case Phase::Start:
      return begin(job, direction);
    case Phase::ReadBack:
      return readBackPiece(job);
    case Phase::Compare:
      return comparePiece(job, direction);
  }
  return failedWith(platform::Outcome::mismatch(-1));
}

Verifier::Step Verifier::begin(CopyJob& job, Direction direction) {
  sectorbytes_ = std::max(job.sectorbytes, 1);
  destinationIsFile_ = direction == Direction::DeviceToFile;
  copiedBytes_ = static_cast<std::uint64_t>(job.sectorsdone) * static_cast<std::uint64_t>(sectorbytes_);
  job.ontransfer = nullptr;
  if (copyHash_) {
    copyDigest_ = copyHash_->finish();
    copyHash_.reset();
    if (!copyDigest_) return failedWith(platform::Outcome::refused(kNoHasher));
    // The image is checked when the copy read all of it: a tail the target had no room for was
    // never read.
    if (plan_.expectedImage && direction == Direction::FileToDevice && job.imagehandle) {
      const std::optional<platform::StoredImage> stored = job.imagehandle->storedImage();
      if (stored && storedHash_) {
        job.imagehandle->watchStored(nullptr);
        const std::optional<platform::Sha256Digest> storedDigest = storedHash_->finish();
        storedHash_.reset();
        if (stored->storedLength == storedHashed_ && storedDigest && *plan_.expectedImage != *storedDigest) {
          return failedWith(platform::Outcome::imageDamaged(damagedImageText(plan_.expectedFrom)));
        }
      } else if (!stored) {
        const platform::Result<std::uint64_t> length = job.imagehandle->length();
        if (length.ok() && length.value == hashedBytes_ && *plan_.expectedImage != *copyDigest_) {
          return failedWith(platform::Outcome::imageDamaged(damagedImageText(plan_.expectedFrom)));
        }
      }
    }
  }
  std::unique_ptr<platform::Sha256> readHash = hashing_.sha256();
  if (!readHash) return failedWith(platform::Outcome::refused(kNoHasher));
  readHash_ = std::make_unique<HashPipe>(std::move(readHash));
  platform::BlockHandle* destination =
      direction == Direction::DeviceToFile ? job.imagehandle.get() : job.devicehandle.get();
  if (destination != nullptr && destination->readsBackInPlace()) {
    // Before the close unlocks it: nothing can remount or write the device under the read-back.
    reader_ = destination;
  } else {
    const platform::OpenMode mode =
        plan_.decodesReadBack ? platform::OpenMode::ReadBackDecoded : platform::OpenMode::ReadBack;
    platform::Result<platform::BlockHandlePtr> opened =
        readBackOpener_ ? readBackOpener_() : devices_.open(plan_.destination, mode);
    readBackOpener_ = nullptr;
    if (!opened.ok()) return failedWith(platform::Outcome::io(opened.error));
    readBack_ = std::move(opened.value);
    if (job.cancel) readBack_->cancelOn(job.cancel);
    reader_ = readBack_.get();
    if (plan_.decodesReadBack) hashStored(*reader_);
  }
  piece_.reset(static_cast<std::uint8_t*>(::operator new[](kPiece, std::align_val_t{platform::kReadBackAlignment})));
  position_ = 0;
  // Without a digest of the copy (Verify was ticked during it) the destination is compared with
  // the source in full.
  phase_ = copyDigest_ ? Phase::ReadBack : Phase::Compare;
  if (phase_ == Phase::Compare) hashedBytes_ = copiedBytes_;
  return {Kind::Continue, 0, {}};
}

Verifier::Step Verifier::readBackPiece(const CopyJob&) {
  const std::uint64_t want = std::min<std::uint64_t>(kPiece, copiedBytes_ - position_);
  const platform::Result<std::size_t> read =
      reader_->readAt(position_, piece_.get(), static_cast<std::size_t>(readLength(want, destinationIsFile_)));
  if (!read.ok()) return failedWith(platform::Outcome::io(read.error));
  const auto usable = static_cast<std::size_t>(std::min<std::uint64_t>(read.value, want));
  // What the copy hashed, then zeros: a restore pads the image's partial last sector.
  const auto hashed = static_cast<std::size_t>(
      position_ < hashedBytes_ ? std::min<std::uint64_t>(usable, hashedBytes_ - position_) : 0);
  readHash_->add(piece_.get(), hashed);
  for (std::size_t i = hashed; i < usable; ++i) {
    if (piece_.get()[i] != 0) {
      return failedWith(platform::Outcome::mismatch(
          static_cast<std::int64_t>((position_ + i) / static_cast<std::uint64_t>(sectorbytes_))));
    }
  }
  position_ += usable;
  // A destination that ends early has lost what should follow.
  if (usable < want) {
    return failedWith(
        platform::Outcome::mismatch(static_cast<std::int64_t>(position_ / static_cast<std::uint64_t>(sectorbytes_))));
  }
  if (position_ < copiedBytes_)
    return {Kind::Continue, static_cast<std::int64_t>(position_ / static_cast<std::uint64_t>(sectorbytes_)), {}};

  writtenDigest_ = readHash_->finish();
  if (!writtenDigest_) return failedWith(platform::Outcome::refused(kNoHasher));
  if (*writtenDigest_ == *copyDigest_) return readBackEnd();
  // The digests differ: source and destination are compared to find where.
  phase_ = Phase::Compare;
  locating_ = true;
  position_ = 0;
  return {Kind::Continue, 0, {}};
}

Verifier::Step Verifier::comparePiece(CopyJob& job, Direction direction) {
  const auto sector = [this](std::uint64_t byte) {
    return static_cast<std::int64_t>(byte / static_cast<std::uint64_t>(sectorbytes_));
  };
  const std::uint64_t want = std::min<std::uint64_t>(kPiece, copiedBytes_ - position_);
  const platform::Result<std::size_t> read =
      reader_->readAt(position_, piece_.get(), static_cast<std::size_t>(readLength(want, destinationIsFile_)));
  if (!read.ok()) return failedWith(platform::Outcome::io(read.error));
  const auto usable = static_cast<std::size_t>(std::min<std::uint64_t>(read.value, want));

  platform::BlockHandle* source = direction == Direction::DeviceToFile ? job.devicehandle.get() : job.imagehandle.get();
  if (source == nullptr) return failedWith(platform::Outcome::mismatch(-1));
  sourcePiece_.assign(static_cast<std::size_t>(want), 0);
  const platform::Result<std::size_t> original = source->readAt(position_, sourcePiece_.data(), sourcePiece_.size());
  if (!original.ok()) return failedWith(platform::Outcome::io(original.error));
  // Past a restore's image come the zeros that padded its partial last sector.
  for (std::size_t i = 0; i < usable; ++i) {
    if (piece_.get()[i] != sourcePiece_[i]) return failedWith(platform::Outcome::mismatch(sector(position_ + i)));
  }
  if (!locating_) readHash_->add(piece_.get(), usable);
  position_ += usable;
  if (usable < want) return failedWith(platform::Outcome::mismatch(sector(position_)));
  if (position_ < copiedBytes_) return {Kind::Continue, sector(position_), {}};
  if (locating_) return failedWith(platform::Outcome::mismatch(-1));
  writtenDigest_ = readHash_->finish();
  if (!writtenDigest_) return failedWith(platform::Outcome::refused(kNoHasher));
  return readBackEnd();
}

Verifier::Step Verifier::readBackEnd() {
  if (!plan_.decodesReadBack) return passed();
  // The compressed file must end where the copy did: read once more past it, which also takes
  // the decoder through the stream's end and its checksum, and the stored file's last bytes
  // through the hash of the file as stored.
  std::uint8_t next = 0;
  const platform::Result<std::size_t> more = reader_->readAt(copiedBytes_, &next, 1);
  if (!more.ok()) return failedWith(readFailure(*reader_, more.error));
  if (more.value > 0) {
    return failedWith(platform::Outcome::mismatch(
        static_cast<std::int64_t>(copiedBytes_ / static_cast<std::uint64_t>(sectorbytes_))));
  }
  const std::optional<platform::StoredImage> stored = reader_->storedImage();
  reader_->watchStored(nullptr);
  const std::optional<platform::Sha256Digest> storedDigest = storedHash_ ? storedHash_->finish() : std::nullopt;
  storedHash_.reset();
  if (!storedDigest) return failedWith(platform::Outcome::refused(kNoHasher));
  // The checksum file describes the file as it lies on the disk, all of it.
  if (!stored || storedHashed_ != stored->storedLength) return failedWith(platform::Outcome::refused(kStoredUnread));
  writtenDigest_ = storedDigest;
  return passed();
}

Verifier::Step Verifier::passed() {
  // What was read back is the file written; its name must still reach it for a verified name.
  const std::string readIdentity = destinationIsFile_ && readBack_ ? readBack_->identity() : std::string();
  if (readBack_) static_cast<void>(readBack_->close());  // only read
  readBack_.reset();
  reader_ = nullptr;
  if (!readIdentity.empty() && devices_.identityOf(plan_.destination) != readIdentity) {
    return failedWith(platform::Outcome::refused(
        "The image was written and read back equal, but the name " + plan_.destination +
        " no longer leads to the file that was written (it was renamed or replaced meanwhile), so it is not "
        "verified and no checksum file was written."));
  }
  if (plan_.checksumPath.empty() || !writtenDigest_) return {Kind::Verified, 0, platform::Outcome::success()};
  const std::string line = checksumLine(*writtenDigest_, plan_.imageName);
  // Created as the image was: a name that exists (a link planted there included) is never written.
  platform::Result<platform::BlockHandlePtr> file = devices_.createNew(plan_.checksumPath);
  if (!file.ok() && file.error == platform::kErrorFileExists) {
    return failedWith(platform::Outcome::refused(
        "The checksum file " + plan_.checksumPath +
        " was not written: a file of that name exists. The image was written and read back equal."));
  }
  if (!file.ok()) return failedWith(platform::Outcome::io(file.error));
  const platform::Result<std::size_t> written = file.value->writeAt(0, line.data(), line.size());
  const platform::ErrorCode stored = file.value->flush();
  const platform::ErrorCode closed = file.value->close();
  if (!written.ok()) return failedWith(platform::Outcome::io(written.error));
  if (written.value != line.size()) {
    platform::Outcome shortLine = platform::Outcome::shortTransfer();
    shortLine.reason = "The checksum file " + plan_.checksumPath + " could not be written whole.";
    return failedWith(shortLine);
  }
  if (stored != platform::kSuccess) return failedWith(platform::Outcome::io(stored));
  if (closed != platform::kSuccess) return failedWith(platform::Outcome::io(closed));
  return {Kind::Verified, 0, platform::Outcome::success()};
}

Verifier::Step Verifier::failedWith(platform::Outcome outcome) { return {Kind::Failed, 0, std::move(outcome)}; }

}  // namespace copyengine
