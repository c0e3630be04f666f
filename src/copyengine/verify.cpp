// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/verify.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace copyengine {

namespace {

// The read-back moves this much per call: whole aligned pieces, as unbuffered reads need.
constexpr std::size_t kPiece = std::size_t{1} << 20;
static_assert(kPiece % platform::kReadBackAlignment == 0);
// A checksum file is a line or a few; anything longer is not one.
constexpr std::uint64_t kChecksumFileLimit = 64ULL * 1024;

// A file's read-back asks for whole aligned pieces and may reach past its end; a device's asks
// for the copied sectors only (they are whole), never past the device's end.
std::uint64_t readLength(std::uint64_t bytes, bool file) {
  if (!file) return bytes;
  return (bytes + platform::kReadBackAlignment - 1) / platform::kReadBackAlignment * platform::kReadBackAlignment;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name part of a line that began with a backslash: sha256sum escapes "\" and newlines there.
std::string unescaped(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 1 < name.size()) {
      ++i;
      out.push_back(name[i] == 'n' ? '\n' : name[i]);
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

}  // namespace

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string checksumLine(const platform::Sha256Digest& digest, const std::string& name) {
  const bool escape = name.find_first_of("\\\n") != std::string::npos;
  std::string line = escape ? "\\" : "";
  line += platform::hexDigest(digest) + "  ";
  for (const char c : name) {
    if (escape && c == '\\') {
      line += "\\\\";
    } else if (escape && c == '\n') {
      line += "\\n";
    } else {
      line.push_back(c);
    }
  }
  return line + "\n";
}

std::optional<platform::Sha256Digest> parseChecksumFile(const std::string& text, const std::string& name) {
  std::vector<std::pair<platform::Sha256Digest, std::string>> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool escaped = !line.empty() && line.front() == '\\';
    if (escaped) line.erase(0, 1);
    // 64 hex digits, a blank, then " " (text) or "*" (binary) before the name.
    if (line.size() < 66 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) continue;
    platform::Sha256Digest digest{};
    bool hex = true;
    for (std::size_t i = 0; i < digest.size() && hex; ++i) {
      const int high = hexValue(line[2 * i]);
      const int low = hexValue(line[2 * i + 1]);
      hex = high >= 0 && low >= 0;
      digest[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    if (!hex) continue;
    const std::string named = line.substr(66);
    lines.emplace_back(digest, escaped ? unescaped(named) : named);
  }
  for (const auto& [digest, named] : lines) {
    if (named == name) return digest;
  }
  // A file of one line belongs to the image beside it, even after both were renamed.
  if (lines.size() == 1) return lines.front().first;
  return std::nullopt;
}

std::string differingSectorText(std::int64_t sector) {
  return "Verification failed: sector " + std::to_string(sector) + " of the destination does not hold what was copied.";
}

std::string damagedImageText(const std::string& checksumFile) {
  return "The image is damaged: its SHA-256 differs from the one in " + checksumFile +
         ". What it holds was written, but it is not the image that file describes.";
}

VerifyPlan saveVerifyPlan(const std::string& imagePath) {
  VerifyPlan plan;
  plan.destination = imagePath;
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
  return {Kind::Failed, 0, kUnlocatedDifference};
}

Verifier::Step Verifier::begin(CopyJob& job, Direction direction) {
  sectorbytes_ = std::max(job.sectorbytes, 1);
  destinationIsFile_ = direction == Direction::DeviceToFile;
  copiedBytes_ = static_cast<std::uint64_t>(job.sectorsdone) * static_cast<std::uint64_t>(sectorbytes_);
  job.ontransfer = nullptr;
  if (copyHash_) {
    copyDigest_ = copyHash_->finish();
    copyHash_.reset();
    if (!copyDigest_) return {Kind::Failed, 0, kNoHasher};
    // The image is checked when the copy read all of it: a tail the target had no room for was
    // never read.
    if (plan_.expectedImage && direction == Direction::FileToDevice && job.imagehandle) {
      const platform::Result<std::uint64_t> length = job.imagehandle->length();
      if (length.ok() && length.value == hashedBytes_ && *plan_.expectedImage != *copyDigest_) {
        return {Kind::Failed, 0, damagedImageText(plan_.expectedFrom)};
      }
    }
  }
  std::unique_ptr<platform::Sha256> readHash = hashing_.sha256();
  if (!readHash) return {Kind::Failed, 0, kNoHasher};
  readHash_ = std::make_unique<HashPipe>(std::move(readHash));
  platform::BlockHandle* destination =
      direction == Direction::DeviceToFile ? job.imagehandle.get() : job.devicehandle.get();
  if (destination != nullptr && destination->readsBackInPlace()) {
    // Before the close unlocks it: nothing can remount or write the device under the read-back.
    reader_ = destination;
  } else {
    platform::Result<platform::BlockHandlePtr> opened = devices_.open(plan_.destination, platform::OpenMode::ReadBack);
    if (!opened.ok()) return failedWith(opened.error);
    readBack_ = std::move(opened.value);
    reader_ = readBack_.get();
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
  if (!read.ok()) return failedWith(read.error);
  const auto usable = static_cast<std::size_t>(std::min<std::uint64_t>(read.value, want));
  // What the copy hashed, then zeros: a restore pads the image's partial last sector.
  const auto hashed = static_cast<std::size_t>(
      position_ < hashedBytes_ ? std::min<std::uint64_t>(usable, hashedBytes_ - position_) : 0);
  readHash_->add(piece_.get(), hashed);
  for (std::size_t i = hashed; i < usable; ++i) {
    if (piece_.get()[i] != 0)
      return {
          Kind::Failed, 0,
          differingSectorText(static_cast<std::int64_t>((position_ + i) / static_cast<std::uint64_t>(sectorbytes_)))};
  }
  position_ += usable;
  // A destination that ends early has lost what should follow.
  if (usable < want)
    return {Kind::Failed, 0,
            differingSectorText(static_cast<std::int64_t>(position_ / static_cast<std::uint64_t>(sectorbytes_)))};
  if (position_ < copiedBytes_)
    return {Kind::Continue, static_cast<std::int64_t>(position_ / static_cast<std::uint64_t>(sectorbytes_)), {}};

  writtenDigest_ = readHash_->finish();
  if (!writtenDigest_) return {Kind::Failed, 0, kNoHasher};
  if (*writtenDigest_ == *copyDigest_) return passed();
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
  if (!read.ok()) return failedWith(read.error);
  const auto usable = static_cast<std::size_t>(std::min<std::uint64_t>(read.value, want));

  platform::BlockHandle* source = direction == Direction::DeviceToFile ? job.devicehandle.get() : job.imagehandle.get();
  if (source == nullptr) return {Kind::Failed, 0, kUnlocatedDifference};
  sourcePiece_.assign(static_cast<std::size_t>(want), 0);
  const platform::Result<std::size_t> original = source->readAt(position_, sourcePiece_.data(), sourcePiece_.size());
  if (!original.ok()) return failedWith(original.error);
  // Past a restore's image come the zeros that padded its partial last sector.
  for (std::size_t i = 0; i < usable; ++i) {
    if (piece_.get()[i] != sourcePiece_[i]) return {Kind::Failed, 0, differingSectorText(sector(position_ + i))};
  }
  if (!locating_) readHash_->add(piece_.get(), usable);
  position_ += usable;
  if (usable < want) return {Kind::Failed, 0, differingSectorText(sector(position_))};
  if (position_ < copiedBytes_) return {Kind::Continue, sector(position_), {}};
  if (locating_) return {Kind::Failed, 0, kUnlocatedDifference};
  writtenDigest_ = readHash_->finish();
  if (!writtenDigest_) return {Kind::Failed, 0, kNoHasher};
  return passed();
}

Verifier::Step Verifier::passed() {
  if (readBack_) static_cast<void>(readBack_->close());  // only read
  readBack_.reset();
  reader_ = nullptr;
  if (plan_.checksumPath.empty() || !writtenDigest_) return {Kind::Verified, 0, {}};
  const std::string line = checksumLine(*writtenDigest_, plan_.imageName);
  // Created as the image was: a name that exists (a link planted there included) is never written.
  platform::Result<platform::BlockHandlePtr> file = devices_.createNew(plan_.checksumPath);
  if (!file.ok() && file.error == platform::kErrorFileExists) {
    return {Kind::Failed, 0,
            "The checksum file " + plan_.checksumPath +
                " was not written: a file of that name exists. The image was written and read back equal."};
  }
  if (!file.ok()) return failedWith(file.error);
  const platform::Result<std::size_t> written = file.value->writeAt(0, line.data(), line.size());
  const platform::ErrorCode stored = file.value->flush();
  const platform::ErrorCode closed = file.value->close();
  if (!written.ok()) return failedWith(written.error);
  if (written.value != line.size())
    return {Kind::Failed, 0, "The checksum file " + plan_.checksumPath + " could not be written whole."};
  if (stored != platform::kSuccess) return failedWith(stored);
  if (closed != platform::kSuccess) return failedWith(closed);
  return {Kind::Verified, 0, {}};
}

Verifier::Step Verifier::failedWith(platform::ErrorCode code) {
  return {Kind::Failed, 0, devices_.systemMessage(code)};
}

}  // namespace copyengine
