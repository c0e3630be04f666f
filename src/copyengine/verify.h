// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Verify: a copy is hashed (SHA-256) as it runs; once its destination is flushed and closed, it is
// opened again past the system's caches, read back over the copied length, hashed and compared. A
// destination that reads back in place is read through its own handle, still locked, instead.
// Where the digests differ, source and destination are compared a piece at a time to name the
// first sector that differs. An equal save leaves NAME.sha256 beside its image (sha256sum's
// format); a restore whose image has one checks the image against it as it reads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "copyengine/checksum_file.h"
#include "copyengine/chunk_step.h"
#include "copyengine/copy_job.h"
#include "copyengine/hash_pipe.h"
#include "platform/device_io.h"
#include "platform/hashing.h"
#include "platform/outcome.h"

namespace copyengine {

// What a verified copy reads back and writes besides its job.
struct VerifyPlan {
  std::string destination;  // opened again, OpenMode::ReadBack, for the read-back
  // A compressed save: the read-back decodes the file (OpenMode::ReadBackDecoded), and the
  // checksum file gives the digest of the file as stored, so that sha256sum checks it.
  bool decodesReadBack = false;
  std::string checksumPath;  // save and ISO save: NAME.sha256, written once the read-back is equal
  std::string imageName;     // the image's file name, as the checksum line gives it
  // Restore: the digest that NAME.sha256 beside the image gives for it, and that file's path.
  std::optional<platform::Sha256Digest> expectedImage;
  std::string expectedFrom;
};

// The plan of a save or ISO save into imagePath, stored so, and of a restore from imagePath onto
// the device named destination (the image's NAME.sha256 read if it has one; a compressed image's
// is checked against the file as stored).
[[nodiscard]] VerifyPlan saveVerifyPlan(const std::string& imagePath,
                                        platform::ImageStorage storage = platform::ImageStorage::Plain);
[[nodiscard]] VerifyPlan restoreVerifyPlan(platform::DeviceIo& devices, const std::string& imagePath,
                                           const std::string& destination);

class Verifier {
 public:
  Verifier(platform::DeviceIo& devices, platform::Hashing& hashing, VerifyPlan plan);
  ~Verifier();
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;

  // Before the copy: hash what the copy moves from its start (see the job's ontransfer). Without
  // it a verify compares source and destination in full instead (Verify ticked during the job).
  void hashFromStart(CopyJob& job);
  // Before the copy, while its destination is open: a file the job created is read back through
  // what its handle keeps of it (BlockHandle::readBackOpener), never by its name, which someone
  // may have pointed elsewhere meanwhile.
  void keepReadBack(CopyJob& job, Direction direction);

  enum class Kind { Continue, Verified, Failed };
  struct Step {
    Kind kind = Kind::Continue;
    std::int64_t sectors = 0;   // Continue: sectors through this pass
    platform::Outcome outcome;  // Failed: why (mismatch, image damaged, I/O, refused, short)
  };
  // After the copy completed, on the worker: one piece of the verify per call.
  Step step(CopyJob& job, Direction direction);

 private:
  enum class Phase { Start, ReadBack, Compare };
  Step begin(CopyJob& job, Direction direction);
  Step readBackPiece(const CopyJob& job);
  Step comparePiece(CopyJob& job, Direction direction);
  Step readBackEnd();
  Step passed();
  static Step failedWith(platform::Outcome outcome);
  // Hashes the file as stored beneath a decoding handle, as it reads it.
  void hashStored(platform::BlockHandle& decoding);

  platform::DeviceIo& devices_;
  platform::Hashing& hashing_;
  VerifyPlan plan_;
  std::unique_ptr<HashPipe> copyHash_;  // the bytes the copy read, in order
  std::uint64_t hashedBytes_ = 0;       // how many
  std::optional<platform::Sha256Digest> copyDigest_;
  std::unique_ptr<HashPipe> readHash_;                   // the bytes read back
  std::optional<platform::Sha256Digest> writtenDigest_;  // what the checksum file gets
  std::unique_ptr<HashPipe> storedHash_;                 // a compressed image's file, as stored
  std::uint64_t storedHashed_ = 0;
  Phase phase_ = Phase::Start;
  bool locating_ = false;  // Compare after the digests differed: it only looks for the sector
  platform::BlockHandle::ReadBackOpener readBackOpener_;  // the created file's own way back
  platform::BlockHandlePtr readBack_;                     // opened for the read-back, where the destination was closed
  platform::BlockHandle* reader_ = nullptr;               // readBack_, or the destination still open and locked
  struct AlignedFree {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t, AlignedFree> piece_;
  std::vector<std::uint8_t> sourcePiece_;
  std::uint64_t copiedBytes_ = 0;
  std::uint64_t position_ = 0;
  std::int32_t sectorbytes_ = 1;
  bool destinationIsFile_ = true;
};

}  // namespace copyengine
