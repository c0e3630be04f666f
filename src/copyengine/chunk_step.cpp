// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/chunk_step.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace copyengine {

namespace {

StepOutcome failed(platform::ErrorCode error) { return StepOutcome::failed(platform::Outcome::io(error)); }
StepOutcome shortTransfer() { return StepOutcome::failed(platform::Outcome::shortTransfer()); }

StepOutcome readFailed(const platform::BlockHandle& source, platform::ErrorCode error) {
  return StepOutcome::failed(readFailure(source, error));
}

// A restore's copy is through (imageEnded: the image ended before the target did). A compressed
// image is read once more past what was written: its decoder checks the stream's end (and its
// checksums, its recorded size, and that nothing follows but what may), and an image whose size
// nobody knew must have ended there, or the target holds only its start.
StepOutcome restoreEnd(CopyJob& job, bool imageEnded) {
  platform::BlockHandle& image = *job.imagehandle;
  const std::optional<platform::StoredImage> stored = image.storedImage();
  if (!stored) return StepOutcome::complete();
  const auto written = static_cast<std::uint64_t>(job.byteoffset());
  if (stored->sizeKnown && !imageEnded) {
    // The target is full and the image larger, as the question that was answered Yes said: the
    // rest is not read.
    const platform::Result<std::uint64_t> decoded = image.length();
    if (decoded.ok() && decoded.value > written) return StepOutcome::complete();
  }
  std::uint8_t next = 0;
  const platform::Result<std::size_t> more = image.readAt(written, &next, 1);
  if (!more.ok()) return readFailed(image, more.error);
  if (more.value > 0) return StepOutcome::failed(platform::Outcome::refused(kImageBeyondTarget));
  return StepOutcome::complete();
}

}  // namespace

platform::Outcome readFailure(const platform::BlockHandle& source, platform::ErrorCode error) {
  if (error != platform::kErrorImageDamaged) return platform::Outcome::io(error);
  std::string why = source.failureText();
  if (why.empty()) why = platform::ownMessage(error);
  return platform::Outcome::imageDamaged(std::move(why));
}

StepOutcome copyNextChunk(CopyJob& job, Direction direction) {
  if (job.sectorsdone >= job.totalsectors) return StepOutcome::complete();

  platform::BlockHandle& source = direction == Direction::DeviceToFile ? *job.devicehandle : *job.imagehandle;
  platform::BlockHandle& destination = direction == Direction::DeviceToFile ? *job.imagehandle : *job.devicehandle;
  const auto sectorbytes = static_cast<std::size_t>(job.sectorbytes);

  std::int64_t sectors = std::min<std::int64_t>(job.chunksectors, job.totalsectors - job.sectorsdone);
  const bool pastVolume = job.volumeend > 0 && job.sectorsdone >= job.volumeend;
  if (job.volumeend > job.sectorsdone) {
    // No read reaches over the volume's end: an unreadable run-out must not cost its last chunk.
    sectors = std::min(sectors, job.volumeend - job.sectorsdone);
  } else if (pastVolume) {
    // What follows the volume is read in one piece (it fits the buffer), so it reaches the image
    // whole or not at all.
    sectors = job.totalsectors - job.sectorsdone;
  }
  std::size_t bytes = static_cast<std::size_t>(sectors) * sectorbytes;
  const auto offset = static_cast<std::uint64_t>(job.byteoffset());

  // Read straight into the destination's own room where it offers some: no copy in between.
  auto* buffer = static_cast<std::uint8_t*>(destination.writeSpace(offset, bytes));
  if (buffer == nullptr) buffer = job.chunkbuffer.data();
  const platform::Result<std::size_t> read = source.readAt(offset, buffer, bytes);
  // The volume is whole in the image; sectors past it that do not read are run-out, not data.
  if (pastVolume && direction == Direction::DeviceToFile && (!read.ok() || read.value < bytes)) {
    return StepOutcome::complete();
  }
  if (!read.ok()) return readFailed(source, read.error);
  bool sourceEnded = false;
  std::size_t sourceBytes = bytes;
  if (read.value < bytes) {
    // A device that ends before the total has lost sectors: never a success.
    if (direction == Direction::DeviceToFile) return shortTransfer();
    // The image ends here: what it has goes out in whole sectors, a partial last one padded with
    // zeros, and nothing past it reaches the target.
    sourceEnded = true;
    sourceBytes = read.value;
    const std::size_t whole = (read.value + sectorbytes - 1) / sectorbytes * sectorbytes;
    std::memset(buffer + read.value, 0, whole - read.value);
    bytes = whole;
    sectors = static_cast<std::int64_t>(whole / sectorbytes);
  }

  if (bytes > 0) {
    const platform::Result<std::size_t> written = destination.writeAt(offset, buffer, bytes);
    if (!written.ok()) return failed(written.error);
    if (written.value != bytes) return shortTransfer();
    if (job.ontransfer) job.ontransfer(buffer, sourceBytes);
  }

  job.sectorsdone += sectors;
  if (job.sectorsdone + std::int64_t{job.chunksectors} >= job.totalsectors) {
    // The buffer keeps its size: one sector is its start.
    job.chunksectors = 1;
  }
  if (sourceEnded || job.sectorsdone >= job.totalsectors) {
    return direction == Direction::FileToDevice ? restoreEnd(job, sourceEnded) : StepOutcome::complete();
  }
  return StepOutcome::more();
}

}  // namespace copyengine
