// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/fake_devices.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/codec/image_codec.h"

namespace fake {

using platform::ErrorCode;
using platform::OpenMode;
using platform::Result;
using platform::Status;

// Keeps disks, volumes and image files in memory and serves them through the platform's
// block-device interface, so the logic can run without real hardware. A name leads to a medium,
// which stores the pages written to it and computes the others from its seed. Opening a name gives
// a handle pointing at that medium; a transfer passes the cancel and hang test, the planned faults
// and the rules of its open mode before it reaches the pages. Handles share the medium and the
// device object's mutex, so a medium must stay in the map while a handle on it is open.
std::uint8_t patternByte(std::uint32_t seed, std::uint64_t offset) {
  // Seed 0 stands for a medium of plain zeros; write() and untouchedZeros() rely on this when they
  // treat a missing page as zeros.
  if (seed == 0) return 0;
  // The arithmetic is 64-bit unsigned and wraps, so a given seed and offset give the same byte on
  // each call and nothing needs to be stored.
  std::uint64_t x = offset * 0x9E3779B97F4A7C15ull + seed * 0xBF58476D1CE4E5B9ull;
  x ^= x >> 31;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 29;
  return static_cast<std::uint8_t>(x);
}

// A stored page wins over the pattern. The offset is not checked against the length, so one past
// the end still yields a byte.
std::uint8_t Medium::byteAt(std::uint64_t offset) const {
  const auto page = pages_.find(offset / kPage);
  if (page != pages_.end()) return page->second[offset % kPage];
  return patternByte(seed, offset);
}

std::vector<std::uint8_t> Medium::bytes(std::uint64_t offset, std::size_t count) const {
  std::vector<std::uint8_t> out(count);
  read(offset, out.data(), count);
  return out;
}

// Cuts the range at page borders, because neighbouring pages may differ in being stored or
// computed. With pages larger than 30 bytes, a read of 30 that starts 10 before a border takes 10
// bytes, then 20. Trimming to the medium's length is up to the caller, as readAt() does.
void Medium::read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
  while (count > 0) {
    const std::uint64_t within = offset % kPage;
    const auto span = static_cast<std::size_t>(std::min<std::uint64_t>(count, kPage - within));
    if (const auto page = pages_.find(offset / kPage); page != pages_.end()) {
      std::memcpy(out, page->second.data() + within, span);
    } else if (seed == 0) {
      std::memset(out, 0, span);
    } else {
      for (std::size_t i = 0; i < span; ++i) out[i] = patternByte(seed, offset + i);
    }
    offset += span;
    out += span;
    count -= span;
  }
}

// True when the range is known to be zeros without looking at a byte. A stored page counts as
// touched even if it holds zeros, so false means only "not known".
bool Medium::untouchedZeros(std::uint64_t offset, std::size_t count) const {
  if (seed != 0) return false;
  // Must come before the last-page sum below, where offset + count - 1 would wrap for an empty
  // range at offset 0.
  if (count == 0) return true;
  // Finds the first stored page at or after the start of the range; the range is free of pages if
  // that one lies beyond its last page.
  const auto page = pages_.lower_bound(offset / kPage);
  return page == pages_.end() || page->first > (offset + count - 1) / kPage;
}

void Medium::write(std::uint64_t offset, const std::uint8_t* data, std::size_t count) {
  static const std::vector<std::uint8_t> zeros(kPage);
  const std::uint64_t end = offset + count;
  while (count > 0) {
    const std::uint64_t within = offset % kPage;
    const auto span = static_cast<std::size_t>(std::min<std::uint64_t>(count, kPage - within));
    auto page = pages_.find(offset / kPage);
    // Zeros written to a missing page of a seed 0 medium change nothing, so no page is made and
    // large zeroed areas cost no memory. With another seed, zeros differ from the pattern and have
    // to be stored.
    if (page == pages_.end() && !(seed == 0 && std::memcmp(data, zeros.data(), span) == 0)) {
      page = pages_.emplace(offset / kPage, std::vector<std::uint8_t>(kPage)).first;
      const std::uint64_t base = (offset / kPage) * kPage;
      // The new page first takes the pattern, so that the bytes around the written span still read
      // as they did before.
      for (std::uint64_t j = 0; j < kPage; ++j) page->second[j] = patternByte(seed, base + j);
    }
    if (page != pages_.end()) std::memcpy(page->second.data() + within, data, span);
    offset += span;
    data += span;
    count -= span;
  }
  // Only a file grows by being written. A device keeps its length, and writeAt() has cut the range
  // to fit by then.
  if (isFile) length = std::max(length, end);
}

// The first match in list order decides, and a fault's range is half-open: from 100 to 200 hits
// offset 199 but not 200. The pointer leads into the faults list, so it holds only until that list
// changes.
const Fault* Medium::fault(Op op, std::uint64_t offset) const {
  const auto it = std::find_if(faults.begin(), faults.end(), [op, offset](const Fault& f) {
    return f.op == op && offset >= f.from && offset < f.to;
  });
  return it == faults.end() ? nullptr : &*it;
}

namespace {

// One open of a medium. The constructor and the first close() keep the medium's count of open
// handles in step; after that close the medium pointer is null and calls that need the medium
// fail.
class FakeHandle : public platform::BlockHandle {
 public:
  FakeHandle(FakeDeviceIo& io, Medium& medium, OpenMode mode) : io_(io), medium_(&medium), mode_(mode) {
    ++medium_->openHandles;
  }
  // After an explicit close() this second call finds no medium and changes nothing, so the handle
  // is not counted off twice.
  ~FakeHandle() override { static_cast<void>(close()); }  // a destructor has no one to tell

  Result<std::uint32_t> bytesPerSector() override {
    const std::lock_guard lock(io_.mutex);
    if (const ErrorCode e = check(Op::Geometry)) return Result<std::uint32_t>::failure(e);
    return Result<std::uint32_t>::success(medium_->sectorSize);
  }
  Result<std::uint64_t> length() override {
    const std::lock_guard lock(io_.mutex);
    if (const ErrorCode e = check(Op::Length)) return Result<std::uint64_t>::failure(e);
    return Result<std::uint64_t>::success(medium_->length);
  }
  Result<std::uint32_t> diskNumber() override {
    const std::lock_guard lock(io_.mutex);
    if (const ErrorCode e = check(Op::Extents)) return Result<std::uint32_t>::failure(e);
    if (!medium_->diskNumber) return Result<std::uint32_t>::failure(1);  // on no disk
    return Result<std::uint32_t>::success(*medium_->diskNumber);
  }
  // Besides the medium's flag, the handle notes that it took the lock itself, so that close()
  // releases only a lock taken through this handle.
  Status lock() override {
    const std::lock_guard lock(io_.mutex);
    if (const ErrorCode e = check(Op::Lock)) return e;
    medium_->locked = true;
    locked_ = true;
    return platform::kSuccess;
  }
  Status dismount() override {
    const std::lock_guard lock(io_.mutex);
    if (const ErrorCode e = check(Op::Dismount)) return e;
    ++medium_->dismounts;
    return platform::kSuccess;
  }
  Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override {
    // Has to run before the mutex is taken: hang() locks it itself and may wait for seconds,
    // during which other handles must be able to work.
    if (const ErrorCode e = hang(Op::Read, offset, bytes)) return Result<std::size_t>::failure(e);
    const std::lock_guard lock(io_.mutex);
    if (const ErrorCode e = check(Op::Read, offset)) return Result<std::size_t>::failure(e);
    for (const auto& [from, to] : medium_->unreadable) {
      // Any overlap fails the whole read. With 1000 to 1512 unreadable, a read of 512 bytes at 512
      // ends at 1024 and fails, while one at 1512 passes.
      if (offset < to && offset + bytes > from) return Result<std::size_t>::failure(kErrorCrc);
    }
    // Both offset and size must be whole sectors: with 512-byte sectors, 700 bytes at offset 1024
    // are refused.
    if (mode_ == OpenMode::ReadRescue && (offset % medium_->sectorSize != 0 || bytes % medium_->sectorSize != 0)) {
      return Result<std::size_t>::failure(kErrorInvalidParameter);  // as unbuffered I/O refuses
    }
    if (mode_ == OpenMode::ReadBack) {
      // As unbuffered I/O refuses (see kReadBackAlignment).
      const bool aligned = reinterpret_cast<std::uintptr_t>(buffer) % platform::kReadBackAlignment == 0 &&
                           offset % platform::kReadBackAlignment == 0;
      // A file's last block may reach past its end as long as the size is aligned, and is
      // shortened below. On a device the size must be whole sectors that end within the medium.
      const bool length = medium_->isFile ? bytes % platform::kReadBackAlignment == 0
                                          : bytes % medium_->sectorSize == 0 && offset + bytes <= medium_->length;
      if (!aligned || !length) return Result<std::size_t>::failure(kErrorInvalidParameter);
    }
    // The end of the medium is a success with 0 bytes, not an error. A read across the end is
    // shortened: 200 bytes at 900 of 1000 give 100.
    if (offset >= medium_->length) return Result<std::size_t>::success(0);
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, medium_->length - offset));
    const bool zeros = io_.trustZeroBuffers && medium_->untouchedZeros(offset, count);
    // The buffer still holds zeros from an earlier read, so filling it again is skipped. This
    // depends on the caller leaving that buffer unchanged, which setting trustZeroBuffers
    // promises. Such a read returns before the read-back counters.
    if (zeros && buffer == io_.zeroBuffer && count <= io_.zeroBytes) return Result<std::size_t>::success(count);
    medium_->read(offset, static_cast<std::uint8_t*>(buffer), count);
    if (mode_ == OpenMode::ReadWriteShared && wrote_) ++medium_->inPlaceReads;
    if (mode_ == OpenMode::ReadBack || (mode_ == OpenMode::ReadWriteShared && wrote_)) {
      ++medium_->readBacks;
      if (medium_->decayedByte && *medium_->decayedByte >= offset && *medium_->decayedByte < offset + count) {
        // Only the caller's copy is altered, so the stored byte stays as written. XOR with a
        // non-zero value makes the byte differ whatever it was: a decayed byte 4100 in a read at
        // 4096 changes buffer[4].
        static_cast<std::uint8_t*>(buffer)[*medium_->decayedByte - offset] ^= 0x5a;
      }
    }
    if (io_.trustZeroBuffers) {
      // Only the latest buffer of zeros is remembered. A read of other data forgets it, since it
      // may have filled that same buffer.
      io_.zeroBuffer = zeros ? buffer : nullptr;
      io_.zeroBytes = zeros ? count : 0;
    }
    return Result<std::size_t>::success(count);
  }
  Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override {
    if (const ErrorCode e = hang(Op::Write, offset, bytes)) return Result<std::size_t>::failure(e);
    const std::lock_guard lock(io_.mutex);
    if (const ErrorCode e = check(Op::Write, offset)) return Result<std::size_t>::failure(e);
    // Refused after the fault check, so a planned write fault is reported in preference to the
    // denied access.
    if (mode_ == OpenMode::Probe || mode_ == OpenMode::ReadShared || mode_ == OpenMode::ReadImage ||
        mode_ == OpenMode::ReadBack) {
      return Result<std::size_t>::failure(kErrorAccessDenied);
    }
    // Counts writes whose data lies in the space that writeSpace() handed out, as opposed to a
    // buffer of the caller's own.
    if (!room_.empty() && buffer == room_.data()) ++medium_->roomWrites;
    wrote_ = true;
    std::size_t count = bytes;
    if (medium_->isFile) {
      // A write that would pass the capacity fails whole; no part of it is stored.
      if (offset + bytes > medium_->capacity) return Result<std::size_t>::failure(kErrorDiskFull);
    } else if (offset + bytes > medium_->length) {
      // A device ends where it ends: a write past it is refused.
      if (offset >= medium_->length) return Result<std::size_t>::failure(kErrorWriteProtect + 8);
      // A write that starts inside the device but crosses its end succeeds with a short count: 200
      // bytes at 900 of 1000 store 100. Callers have to compare the count with what they asked
      // for.
      count = static_cast<std::size_t>(medium_->length - offset);
    }
    // Needs both a source known to be zeros and a target that already reads as zeros. A file still
    // grows, but nothing is added to the writes list.
    if (io_.trustZeroBuffers && buffer == io_.zeroBuffer && count <= io_.zeroBytes &&
        medium_->untouchedZeros(offset, count)) {
      // Terabytes of zeros: neither their bytes nor a record of each write.
      if (medium_->isFile) medium_->length = std::max(medium_->length, offset + count);
    } else {
      medium_->write(offset, static_cast<const std::uint8_t*>(buffer), count);
      medium_->writes.push_back({offset, count});
    }
    return Result<std::size_t>::success(count);
  }
  // The space belongs to the handle and holds until the next call here or the handle's end. It is
  // refilled each time, so data left from an earlier block cannot pass for new data.
  void* writeSpace(std::uint64_t /*offset*/, std::size_t bytes) override {
    const std::lock_guard lock(io_.mutex);
    if (medium_ == nullptr || !medium_->offersRoom) return nullptr;
    room_.assign(bytes, Medium::kRoomByte);
    return room_.data();
  }
  Status flush() override {
    if (cancelled()) return platform::kErrorOperationAborted;
    const std::lock_guard lock(io_.mutex);
    if (const ErrorCode e = check(Op::Flush)) return e;
    ++medium_->flushes;
    return platform::kSuccess;
  }
  // Names the same mode in which readAt() counts a read after a write as an in-place read-back.
  [[nodiscard]] bool readsBackInPlace() const override {
    const std::lock_guard lock(io_.mutex);
    return medium_ != nullptr && medium_->readsBackInPlace && mode_ == OpenMode::ReadWriteShared;
  }
  void completed() override {
    const std::lock_guard lock(io_.mutex);
    if (medium_ != nullptr) ++medium_->completions;
  }
  void cancelOn(std::shared_ptr<platform::CancelToken> token) override {
    // The flag has its own mutex, so a cancel gets through without waiting for the device's mutex.
    // Notifying after that mutex is released lets the woken transfer take it at once.
    subscription_ = token->onRequest([this]() {
      {
        const std::lock_guard lock(cancelMutex_);
        cancelled_ = true;
      }
      cancelChanged_.notify_all();
    });
    // The token is kept with the handle; being declared before the subscription, it is destroyed
    // after it.
    token_ = std::move(token);
  }
  // A planned close fault is reported, yet the handle is closed all the same: the count has
  // dropped and the medium pointer is null, so a retry gets the invalid-handle code.
  Status close() override {
    const std::lock_guard lock(io_.mutex);
    if (medium_ == nullptr) return kErrorAccessDenied + 1;  // already closed: an invalid handle
    if (locked_) medium_->locked = false;
    --medium_->openHandles;
    const Fault* f = medium_->fault(Op::Close);
    medium_ = nullptr;
    return f != nullptr ? f->code : platform::kSuccess;
  }

 private:
  bool cancelled() {
    const std::lock_guard lock(cancelMutex_);
    return cancelled_;
  }

  // A transfer the medium never answers: it waits for the cancel. Once cancelled, every transfer
  // fails so.
  ErrorCode hang(Op op, std::uint64_t offset, std::size_t bytes) {
    if (cancelled()) return platform::kErrorOperationAborted;
    {
      const std::lock_guard lock(io_.mutex);
      if (medium_ == nullptr) return platform::kSuccess;  // the transfer itself reports the closed handle
      const Medium::Hang range = op == Op::Read ? medium_->readsHang : medium_->writesHang;
      // A start of UINT64_MAX means that no range hangs. Otherwise any overlap with the half-open
      // range does.
      const bool hangs = range.from != UINT64_MAX && offset + bytes > range.from && offset < range.to;
      if (!hangs) return platform::kSuccess;
      // Lets an observer see that a transfer is now waiting, for example to time a cancel.
      ++medium_->hanging;
    }
    bool ended = false;
    {
      std::unique_lock lock(cancelMutex_);
      // The condition also covers a cancel that came before the wait began, and spurious wake-ups.
      // The 30 seconds end a wait that no one cancels, which is then reported as a timeout rather
      // than as aborted.
      ended = cancelChanged_.wait_for(lock, std::chrono::seconds(30), [this]() { return cancelled_; });
    }
    const std::lock_guard lock(io_.mutex);
    // The mutex was free during the wait, so the handle may have been closed meanwhile and the
    // pointer must be tested again.
    if (medium_ != nullptr) --medium_->hanging;
    return ended ? platform::kErrorOperationAborted : kErrorSemTimeout;
  }

  // The caller holds the device's mutex. Operations without a position are checked at offset 0, so
  // a fault meant for them needs a range that includes 0.
  ErrorCode check(Op op, std::uint64_t offset = 0) const {
    if (medium_ == nullptr) return kErrorAccessDenied + 1;
    const Fault* f = medium_->fault(op, offset);
    return f != nullptr ? f->code : platform::kSuccess;
  }

  FakeDeviceIo& io_;
  // Not owned: it points into the device object's map and is null once the handle is closed.
  Medium* medium_;
  OpenMode mode_;
  bool locked_ = false;
  // Set by the first write to pass the fault and mode checks; from then on, reads in
  // ReadWriteShared mode count as read-backs.
  bool wrote_ = false;
  std::vector<std::uint8_t> room_;
  std::mutex cancelMutex_;
  std::condition_variable cancelChanged_;
  bool cancelled_ = false;
  std::shared_ptr<platform::CancelToken> token_;
  platform::CancelToken::Subscription subscription_;  // last: it ends before what its call uses
};

}  // namespace

// Gives each device its own seed, so that data from one can be told from another's. Using a name
// again replaces the earlier medium and ends references to it.
Medium& FakeDeviceIo::addDevice(const std::string& name, std::uint32_t sectorSize, std::uint64_t length) {
  const std::lock_guard lock(mutex);
  auto medium = std::make_unique<Medium>();
  medium->sectorSize = sectorSize;
  medium->length = length;
  medium->seed = nextSeed_++;
  medium->serial = nextSerial_++;
  // A disk knows its own number, as the system's answer on its handle gives it.
  const std::string disk = "\\\\.\\PhysicalDrive";
  const std::string number = name.rfind(disk, 0) == 0 ? name.substr(disk.size()) : std::string();
  // Only a pure number of at most 8 digits is taken, so the conversion cannot throw or overflow 32
  // bits: "PhysicalDrive12" gives 12, "PhysicalDrive1x" gives none.
  if (!number.empty() && number.size() < 9 &&
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    medium->diskNumber = static_cast<std::uint32_t>(std::stoul(number));
  }
  // Taken before the move. It stays valid afterwards because the map holds a pointer, and the
  // medium itself does not move.
  Medium& ref = *medium;
  media_[name] = std::move(medium);
  return ref;
}

Medium& FakeDeviceIo::addFile(const std::string& path, std::vector<std::uint8_t> contents) {
  const std::lock_guard lock(mutex);
  auto medium = std::make_unique<Medium>();
  // Must be set before the write below, which extends the length only for a file.
  medium->isFile = true;
  medium->serial = nextSerial_++;
  if (!contents.empty()) medium->write(0, contents.data(), contents.size());
  Medium& ref = *medium;
  media_[path] = std::move(medium);
  return ref;
}

// The contents come from the seed, so even a very long file takes up no pages until it is written.
Medium& FakeDeviceIo::addPatternFile(const std::string& path, std::uint64_t length) {
  const std::lock_guard lock(mutex);
  auto medium = std::make_unique<Medium>();
  medium->isFile = true;
  medium->length = length;
  medium->seed = nextSeed_++;
  medium->serial = nextSerial_++;
  Medium& ref = *medium;
  media_[path] = std::move(medium);
  return ref;
}

// Prepares a path where no file exists yet: opening it reports "not found", while createNew() puts
// a file there that takes over the capacity, decayed byte and faults set on the place.
Medium& FakeDeviceIo::addPlace(const std::string& path) {
  Medium& place = addFile(path);
  place.placeOnly = true;
  return place;
}

// The lock covers only the lookup. The pointer holds until the name is removed, added again or
// replaced by a new file.
Medium* FakeDeviceIo::find(const std::string& name) {
  const std::lock_guard lock(mutex);
  const auto it = media_.find(name);
  return it == media_.end() ? nullptr : it->second.get();
}

void FakeDeviceIo::remove(const std::string& name) {
  const std::lock_guard lock(mutex);
  media_.erase(name);
}

std::vector<FakeDeviceIo::OpenRecord> FakeDeviceIo::opens() const { return opens_; }

std::vector<std::string> FakeDeviceIo::created() const { return created_; }

// Clears only the lists of opened and created names; the media and their own counters stay as they
// are.
void FakeDeviceIo::forgetRecords() {
  const std::lock_guard<std::mutex> lock(mutex);
  opens_.clear();
  created_.clear();
}

int FakeDeviceIo::openHandleCount() const {
  int count = 0;
  for (const auto& [name, medium] : media_) count += medium->openHandles;
  return count;
}

Result<platform::BlockHandlePtr> FakeDeviceIo::open(const std::string& name, OpenMode mode) {
  Result<platform::BlockHandlePtr> opened = openMedium(name, mode);
  // An image file is read as what it holds, as the real platforms read it; outside the lock, since
  // the decoder reads through the handle.
  if (!opened.ok()) return opened;
  // A decoded read-back names its format up front, whereas ReadImage passes none to the codec.
  if (mode == OpenMode::ReadBackDecoded) return codec::openDecodedAs(std::move(opened.value), codec::Format::Zstd);
  if (mode == OpenMode::ReadImage) return codec::openDecoded(std::move(opened.value));
  return opened;
}

Result<platform::BlockHandlePtr> FakeDeviceIo::openMedium(const std::string& name, OpenMode mode) {
  const std::lock_guard lock(mutex);
  // Recorded before anything can fail, so refused attempts appear in the list too.
  opens_.push_back({name, mode});
  // These faults go by name and apply even where no medium exists; the medium's own open fault
  // comes later.
  if (const auto f = openFaults.find(name); f != openFaults.end()) {
    return Result<platform::BlockHandlePtr>::failure(f->second);
  }
  const auto it = media_.find(name);
  if (it == media_.end() || it->second->placeOnly) return Result<platform::BlockHandlePtr>::failure(kErrorFileNotFound);
  if (const Fault* f = it->second->fault(Op::Open)) return Result<platform::BlockHandlePtr>::failure(f->code);
  // A decoded read-back is a read-back of the stored file beneath the decoder.
  const OpenMode handleMode = mode == OpenMode::ReadBackDecoded ? OpenMode::ReadBack : mode;
  return Result<platform::BlockHandlePtr>::success(std::make_unique<FakeHandle>(*this, *it->second, handleMode));
}

bool FakeDeviceIo::stores(platform::ImageStorage storage) {
  return storage != platform::ImageStorage::Zstd || codec::canWriteZstd();
}

Result<platform::BlockHandlePtr> FakeDeviceIo::createImage(const std::string& path, platform::ImageStorage storage) {
  // Tested before the file is created, so a refusal leaves neither a file nor a record behind.
  if (storage == platform::ImageStorage::Zstd && !codec::canWriteZstd()) {
    return Result<platform::BlockHandlePtr>::failure(platform::kErrorCompressionUnavailable);
  }
  Result<platform::BlockHandlePtr> created = createNew(path);
  if (!created.ok() || storage != platform::ImageStorage::Zstd) return created;
  return codec::zstdEncoded(std::move(created.value));
}

Result<std::vector<platform::BlockHandlePtr>> FakeDeviceIo::takeDiskOffline(std::uint32_t disk) {
  using Held = Result<std::vector<platform::BlockHandlePtr>>;
  // Comes before the choice of path, so the system disk is refused whether or not refuseUnlocked
  // is set.
  if (systemDisk == disk) return Held::failure(platform::kErrorSystemDisk);
  if (!refuseUnlocked) return DeviceIo::takeDiskOffline(disk);
  std::vector<platform::BlockHandlePtr> held;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    Result<platform::BlockHandlePtr> volume = open(std::string("\\\\.\\") + letter + ":", OpenMode::ReadWriteShared);
    // A letter that does not open is passed over, as is a volume with no disk number or on another
    // disk; its handle closes at the end of the round.
    if (!volume.ok()) continue;
    const Result<std::uint32_t> number = volume.value->diskNumber();
    if (!number.ok() || number.value != disk) continue;
    // Dropping what is held releases every lock taken so far.
    if (volume.value->lock() != platform::kSuccess) return Held::failure(platform::kErrorVolumeInUse);
    held.push_back(std::move(volume.value));
  }
  // Dismounting waits until every volume of the disk is locked, so a refused lock leaves none
  // dismounted. The handles go to the caller, and the locks last as long as those stay open.
  for (const platform::BlockHandlePtr& volume : held) static_cast<void>(volume->dismount());
  return Held::success(std::move(held));
}

Status FakeDeviceIo::takeVolumeOffline(platform::BlockHandle& volume) {
  if (!refuseUnlocked) return DeviceIo::takeVolumeOffline(volume);
  bool locked = volume.lock() == platform::kSuccess;
  static_cast<void>(volume.dismount());
  // The dismount is done even when the first lock failed, and the lock is then tried once more;
  // only that second refusal makes the volume count as in use.
  if (!locked) locked = volume.lock() == platform::kSuccess;
  return locked ? platform::kSuccess : platform::kErrorVolumeInUse;
}

Result<platform::BlockHandlePtr> FakeDeviceIo::createNew(const std::string& path) {
  const std::lock_guard lock(mutex);
  created_.push_back(path);
  opens_.push_back({path, OpenMode::WriteImage});
  if (const auto f = openFaults.find(path); f != openFaults.end()) {
    return Result<platform::BlockHandlePtr>::failure(f->second);
  }
  // An unknown path gets an empty slot here. Both refusals below need a filled one, so no empty
  // slot is left in the map for other methods to dereference.
  auto& slot = media_[path];
  if (slot && !slot->placeOnly) return Result<platform::BlockHandlePtr>::failure(platform::kErrorFileExists);
  if (slot && slot->fault(Op::Create)) return Result<platform::BlockHandlePtr>::failure(slot->fault(Op::Create)->code);
  // What belongs to the place the file is kept, not to its contents, stays.
  const std::uint64_t capacity = slot ? slot->capacity : UINT64_MAX;
  const std::optional<std::uint64_t> decayedByte = slot ? slot->decayedByte : std::nullopt;
  // A place's failing writes and flushes are its medium's: the new file meets them.
  std::vector<Fault> faults = slot ? slot->faults : std::vector<Fault>{};
  // Destroys the old place, which is why its settings were copied out first. References to the
  // place end here.
  slot = std::make_unique<Medium>();
  slot->isFile = true;
  slot->serial = nextSerial_++;
  slot->capacity = capacity;
  slot->decayedByte = decayedByte;
  slot->faults = std::move(faults);
  return Result<platform::BlockHandlePtr>::success(std::make_unique<FakeHandle>(*this, *slot, OpenMode::WriteImage));
}

// Unlike createNew(), this overwrites an existing file, and of the old medium it carries over only
// the faults.
platform::Status FakeDeviceIo::replaceFile(const std::string& path, const std::string& contents) {
  const std::lock_guard lock(mutex);
  created_.push_back(path);
  auto& slot = media_[path];
  // On a fault the old file stays whole, since the new one is built separately and moved in as the
  // last step.
  if (slot && slot->fault(Op::Create)) return slot->fault(Op::Create)->code;
  auto file = std::make_unique<Medium>();
  file->isFile = true;
  file->serial = nextSerial_++;
  if (slot) file->faults = slot->faults;
  file->write(0, reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size());
  slot = std::move(file);
  return platform::kSuccess;
}

Result<std::string> FakeDeviceIo::readSmallFile(const std::string& path, std::size_t limit) {
  const std::lock_guard lock(mutex);
  opens_.push_back({path, OpenMode::ReadImage});
  const auto it = media_.find(path);
  if (it == media_.end() || it->second->placeOnly) return Result<std::string>::failure(kErrorFileNotFound);
  if (!it->second->isFile) return Result<std::string>::failure(platform::kErrorNotAFile);
  if (const Fault* f = it->second->fault(Op::Open)) return Result<std::string>::failure(f->code);
  // A file of exactly the limit is accepted. The test comes before the contents are copied, so an
  // oversized file costs no memory.
  if (it->second->length > limit) return Result<std::string>::failure(kErrorInvalidParameter);
  const std::vector<std::uint8_t> bytes = it->second->contents();
  return Result<std::string>::success(std::string(bytes.begin(), bytes.end()));
}

std::string FakeDeviceIo::identityOf(const std::string& name) {
  const std::lock_guard lock(mutex);
  const auto it = media_.find(name);
  if (it == media_.end() || it->second->placeOnly) return {};
  // The serial tells apart two media that had the same name in turn: a file replaced under one
  // path goes from, say, "a.img#7" to "a.img#8".
  return name + "#" + std::to_string(it->second->serial);
}

// A device or a bare place does not count as an existing file.
bool FakeDeviceIo::fileExists(const std::string& path) {
  const std::lock_guard lock(mutex);
  const auto it = media_.find(path);
  return it != media_.end() && it->second->isFile && !it->second->placeOnly;
}

// The fixed texts end in a line break, as Windows' own system messages do, so callers meet the
// same ending here.
std::string FakeDeviceIo::systemMessage(ErrorCode code) {
  switch (code) {
    case platform::kSuccess:
      return "The operation completed successfully.\r\n";
    case kErrorFileNotFound:
      return "The system cannot find the file specified.\r\n";
    case kErrorAccessDenied:
      return "Access is denied.\r\n";
    case kErrorWriteProtect:
      return "The media is write protected.\r\n";
    case kErrorCrc:
      return "Data error (cyclic redundancy check).\r\n";
    case kErrorReadFault:
      return "The system cannot read from the specified device.\r\n";
    case kErrorInvalidParameter:
      return "The parameter is incorrect.\r\n";
    case kErrorDiskFull:
      return "There is not enough space on the disk.\r\n";
    case kErrorSemTimeout:
      return "The semaphore timeout period has expired.\r\n";
    default:
      // An empty text means the codec has no message for the code, and the platform's own messages
      // are asked last.
      if (std::string text = codec::codecMessage(code); !text.empty()) return text;
      return platform::ownMessage(code);
  }
}

}  // namespace fake
