// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// In-memory devices and files behind the device port. Contents are sparse: a device reads a
// pattern that depends on the byte's offset until it is written, so sources of terabytes cost
// nothing; files read what was written and are as long as their last byte.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_io.h"

namespace fake {

enum class Op { Open, Geometry, Length, Extents, Lock, Dismount, Read, Write, Flush, Close, Create };

// A failure to inject: operation op fails with code, for reads and writes only from byte offset
// `from` on (0: the first one).
struct Fault {
  Op op;
  platform::ErrorCode code;
  std::uint64_t from = 0;
  std::uint64_t to = UINT64_MAX;  // a transfer that starts at or past from and before to fails
};

// What the test can see of one device or file after a job.
class Medium {
 public:
  bool isFile = false;
  // Only the place a file will be created in (see FakeDeviceIo::addPlace): nothing exists there yet.
  bool placeOnly = false;
  // Told apart from every other medium ever added under any name (see identityOf).
  std::uint64_t serial = 0;
  std::uint32_t sectorSize = 512;
  std::uint64_t length = 0;
  std::optional<std::uint32_t> diskNumber;  // a disk's own number (from its name); a volume's disk
  // Its write handles read back in place, before their close, as Windows' do (see
  // BlockHandle::readsBackInPlace).
  bool readsBackInPlace = false;
  std::vector<Fault> faults;
  // Byte ranges [first, second) of a failing medium: every read that touches one fails (kErrorCrc),
  // as a bad sector fails a read across it. Cleared, the medium heals.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> unreadable;
  // A card that stops answering: a read or write that reaches into [from, to) hangs until its
  // handle's cancel comes (BlockHandle::cancelOn), then fails with platform::kErrorOperationAborted;
  // with none within half a minute, with kErrorSemTimeout, as a hung device's does.
  struct Hang {
    std::uint64_t from = UINT64_MAX;
    std::uint64_t to = UINT64_MAX;
  };
  Hang readsHang;
  Hang writesHang;
  std::uint64_t capacity = UINT64_MAX;  // files: writing past this fails with the "disk full" code
  std::uint32_t seed = 0;               // unwritten bytes read as patternByte(seed, offset); 0 reads zeros
  // Its handles offer room to build writes in (see BlockHandle::writeSpace), filled with kRoomByte
  // each time, so whatever the copy leaves unfilled there shows on the medium.
  bool offersRoom = false;
  static constexpr std::uint8_t kRoomByte = 0xEE;

  // State changed by the I/O, for tests to read.
  int openHandles = 0;
  bool locked = false;
  int dismounts = 0;
  int flushes = 0;
  int readBacks = 0;    // reads through ReadBack handles
  int roomWrites = 0;   // writes made from the room a handle offered
  int completions = 0;  // jobs that told a handle they completed (BlockHandle::completed)
  int hanging = 0;      // transfers hanging now (see readsHangFrom)
  // Reads through a handle that was not opened for reading back, and whether that handle had
  // written (the read-back of a verify in place).
  int inPlaceReads = 0;
  // A byte that no longer holds what was written by the time it is read back (a medium that
  // loses data after the write).
  std::optional<std::uint64_t> decayedByte;
  struct WriteRecord {
    std::uint64_t offset;
    std::size_t bytes;
  };
  // Every write that reached the medium, in order (but for trusted zeros: see trustZeroBuffers).
  std::vector<WriteRecord> writes;

  [[nodiscard]] std::uint8_t byteAt(std::uint64_t offset) const;
  [[nodiscard]] std::vector<std::uint8_t> bytes(std::uint64_t offset, std::size_t count) const;
  void read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;
  // Whether every byte of the range reads as zero without anything written there.
  [[nodiscard]] bool untouchedZeros(std::uint64_t offset, std::size_t count) const;
  // The whole contents (files, or small devices).
  [[nodiscard]] std::vector<std::uint8_t> contents() const { return bytes(0, static_cast<std::size_t>(length)); }
  // Sparse: zeros written where nothing was and nothing but zeros reads (seed 0) take no memory,
  // so an image of terabytes of zeros costs nothing.
  void write(std::uint64_t offset, const std::uint8_t* data, std::size_t count);
  [[nodiscard]] const Fault* fault(Op op, std::uint64_t offset = 0) const;

 private:
  static constexpr std::uint64_t kPage = 4096;
  std::map<std::uint64_t, std::vector<std::uint8_t>> pages_;
};

// The bytes a device shows where nothing was written: distinct per offset and per device seed.
std::uint8_t patternByte(std::uint32_t seed, std::uint64_t offset);

class FakeDeviceIo : public platform::DeviceIo {
 public:
  // Adds a device under its logical name, e.g. "\\.\C:" or "\\.\PhysicalDrive0".
  Medium& addDevice(const std::string& name, std::uint32_t sectorSize, std::uint64_t length);
  // Adds a file of that path with these contents.
  Medium& addFile(const std::string& path, std::vector<std::uint8_t> contents = {});
  // Adds a file whose unwritten bytes read as the pattern (a large image without the memory).
  Medium& addPatternFile(const std::string& path, std::uint64_t length);
  // The place a file of that path will be created in, with what belongs to the place rather than
  // to the file (capacity, a decaying byte, a refused creation); no file exists there yet.
  Medium& addPlace(const std::string& path);
  [[nodiscard]] Medium* find(const std::string& name);
  void remove(const std::string& name);
  // Names opened, in order, with the mode asked (for tests of what a job touched).
  struct OpenRecord {
    std::string name;
    platform::OpenMode mode;
  };
  [[nodiscard]] std::vector<OpenRecord> opens() const;
  [[nodiscard]] std::vector<std::string> created() const;
  // Forgets the opens and creations recorded so far (a test reads only what its job touched,
  // not the listing's probes before it).
  void forgetRecords();
  // Sum of open handles over every medium: 0 when a job released everything.
  [[nodiscard]] int openHandleCount() const;
  // Fails the next open of any name with this code (devices that cannot be reached at all).
  std::map<std::string, platform::ErrorCode> openFaults;

  // The stricter rule of a platform that can tell, switched on by a test: the disk `systemDisk`
  // is refused, and a target whose volumes cannot all be locked is refused before any is taken
  // offline. Off: the default letter-order behaviour of the port.
  bool refuseUnlocked = false;
  std::optional<std::uint32_t> systemDisk;

  platform::Result<platform::BlockHandlePtr> open(const std::string& name, platform::OpenMode mode) override;
  platform::Result<std::vector<platform::BlockHandlePtr>> takeDiskOffline(std::uint32_t disk) override;
  platform::Status takeVolumeOffline(platform::BlockHandle& volume) override;
  platform::Result<platform::BlockHandlePtr> createNew(const std::string& path) override;
  // Zstd: written through the codec's encoder; sparse images are plain here (a medium keeps no
  // memory for zeros anyway).
  platform::Result<platform::BlockHandlePtr> createImage(const std::string& path,
                                                         platform::ImageStorage storage) override;
  bool stores(platform::ImageStorage storage) override;
  // The file's contents replaced at once; a Create fault of its place fails it.
  platform::Status replaceFile(const std::string& path, const std::string& contents) override;
  platform::Result<std::string> readSmallFile(const std::string& path, std::size_t limit) override;
  std::string identityOf(const std::string& name) override;
  bool fileExists(const std::string& path) override;
  std::string systemMessage(platform::ErrorCode code) override;

  std::mutex mutex;  // guards media against a worker and the test thread

  // For copies of terabytes: a buffer this fake last filled with zeros from untouched zeros is
  // taken to still hold them, so reading more such zeros into it, or writing it where nothing was
  // written, moves no bytes. Only for tests whose caller never changes a buffer between a read and
  // its write (a save); real bytes (anything written to a medium) always move.
  bool trustZeroBuffers = false;
  const void* zeroBuffer = nullptr;  // guarded by mutex
  std::size_t zeroBytes = 0;

 private:
  platform::Result<platform::BlockHandlePtr> openMedium(const std::string& name, platform::OpenMode mode);

  std::map<std::string, std::unique_ptr<Medium>> media_;
  std::vector<OpenRecord> opens_;
  std::vector<std::string> created_;
  std::uint32_t nextSeed_ = 1;
  std::uint64_t nextSerial_ = 1;
};

// Codes the fake uses, with the texts systemMessage gives for them.
constexpr platform::ErrorCode kErrorFileNotFound = 2;
constexpr platform::ErrorCode kErrorAccessDenied = 5;
constexpr platform::ErrorCode kErrorWriteProtect = 19;
constexpr platform::ErrorCode kErrorCrc = 23;
constexpr platform::ErrorCode kErrorReadFault = 30;
constexpr platform::ErrorCode kErrorInvalidParameter = 87;
constexpr platform::ErrorCode kErrorDiskFull = 112;
constexpr platform::ErrorCode kErrorSemTimeout = 121;

}  // namespace fake
