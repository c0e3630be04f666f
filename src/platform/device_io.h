// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: raw access to volumes, disks, optical drives and files. Device names are the logic's
// ("\\.\C:", "\\.\PhysicalDrive0", "\\.\CdRom0"); how they map to real devices is the platform's.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cancel_token.h"
#include "platform/os_result.h"

namespace platform {

enum class OpenMode {
  Probe,            // a listing's look at a device it may show: read, others may read and write; where
                    // names can come to mean other devices, it also binds the name to this device
  ReadShared,       // measuring a file, the source of a save: read, others may read and write
  ReadWriteShared,  // a restore target and the volumes examined for it
  WriteImage,       // an existing file to write: others may read (a job's own files come from createNew)
  ReadImage,        // an image to restore: others may read
  ReadRescue,       // the failing source of a rescue: read past the system's caches so that every error
                    // shows and no read ahead touches what was not asked; reads of whole sectors
  ReadBack,         // what a job wrote, read again past the system's caches so the medium answers;
                    // reads of whole aligned pieces (see kReadBackAlignment)
  ReadBackDecoded,  // a compressed image a save wrote (ImageStorage::Zstd), read again past the caches
                    // and decoded: its reads give the bytes that were saved, from the start on
};

// How a save stores its image file.
enum class ImageStorage {
  Plain,      // every byte written as it comes
  SparseRaw,  // raw, all-zero blocks left as holes where the file system keeps them (reads give zeros)
  Zstd,       // zstd-compressed, the decoded size recorded in the frame (.dskraw.zst)
};

// What a handle that decodes a compressed image reports of the file beneath it.
struct StoredImage {
  std::string format;              // "zstd", "xz", "gzip", "bzip2" or "zip"
  std::uint64_t storedLength = 0;  // bytes of the file as it is stored
  std::uint64_t storedRead = 0;    // of them, read so far
  bool sizeKnown = false;          // whether the file records its decoded size (length() gives it)
};

// A read-back handle takes buffers and offsets aligned to this. Lengths: on a file, multiples of
// this (a read may reach past the file's end and comes back short); on a device, whole sectors
// that end at or before the device's end (an unbuffered read across it fails on Windows).
constexpr std::size_t kReadBackAlignment = 4096;

// An open device or file. The destructor closes it if close() was not called.
class BlockHandle {
 public:
  virtual ~BlockHandle() = default;

  // Logical bytes per sector of a device.
  virtual Result<std::uint32_t> bytesPerSector() = 0;
  // Length in bytes of a device (or a file).
  virtual Result<std::uint64_t> length() = 0;
  // The number of the disk on which a volume's first extent lies.
  virtual Result<std::uint32_t> diskNumber() = 0;
  // Keeps others from using a volume or disk until the handle is closed.
  virtual Status lock() = 0;
  // Takes a volume's file system off it (it stays offline while locked).
  virtual Status dismount() = 0;
  // Positioned transfers. A read at or past the end of a file succeeds with fewer bytes or none.
  virtual Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) = 0;
  virtual Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) = 0;
  // Room to build the next write in, where the handle keeps its own: up to bytes, for a write at
  // offset. A writeAt from that very place, at that offset, of at most that many bytes then takes
  // them without a copy. nullptr where there is none; good until the next call on the handle.
  virtual void* writeSpace(std::uint64_t /*offset*/, std::size_t /*bytes*/) { return nullptr; }
  // Stores what was written on the medium.
  virtual Status flush() = 0;
  // Whether what this handle wrote is read back through this very handle, before its close gives
  // up the locks it holds: where another open is refused while it is locked and the system may
  // remount and write the device as soon as it is closed (Windows). Its reads reach the medium.
  // Otherwise a verify opens the device again (OpenMode::ReadBack) after the close.
  [[nodiscard]] virtual bool readsBackInPlace() const { return false; }
  // The job that wrote through this handle completed: all of it is stored (and verified, where it
  // was asked). Only then may the close tell the system to look at the device anew (a disk's new
  // partition table); a failed or cancelled job never says so.
  virtual void completed() {}

  // A compressed image opened to be read (OpenMode::ReadImage, ReadBackDecoded): its reads give
  // the decoded bytes, read from the start on (a read further back decodes again from the start),
  // and length() the decoded size, or kErrorSizeUnknown where the file does not record it. Every
  // other handle: nullopt.
  [[nodiscard]] virtual std::optional<StoredImage> storedImage() const { return std::nullopt; }
  // A decoding handle gives the watcher the file's bytes as stored, in order, as it reads them:
  // a checksum of the file as it lies on the disk. Others never call it.
  // NOLINTNEXTLINE(performance-unnecessary-value-param): a sink; the handles that watch keep it
  virtual void watchStored(std::function<void(const std::uint8_t* data, std::size_t bytes)> /*watcher*/) {}
  // The decoder's own words for the failure a read returned (kErrorImageDamaged); empty when the
  // last read did not fail so.
  [[nodiscard]] virtual std::string failureText() const { return {}; }
  // Before the first write of a save: how many bytes it will write (a compressed image records
  // its decoded size). Others ignore it.
  virtual void expectLength(std::uint64_t /*bytes*/) {}

  // What this handle reaches, in the terms of DeviceIo::identityOf for a file: equal to what
  // identityOf gave for the name it was opened by as long as that name still reaches this very
  // file, unchanged. Empty where the handle cannot tell (a device, a platform without it).
  [[nodiscard]] virtual std::string identity() const { return {}; }
  // A file the job created: opens what this handle wrote again, as OpenMode::ReadBack (or
  // ReadBackDecoded for a compressed image) would, but reaching this very file whatever its name
  // means by then. Taken while this handle is open, called once it is flushed and closed. Empty
  // where the handle has no such way: the read-back then opens the destination by its name.
  using ReadBackOpener = std::function<Result<std::unique_ptr<BlockHandle>>()>;
  [[nodiscard]] virtual ReadBackOpener readBackOpener() { return {}; }

  // From now on a cancel asked of token, from any thread, ends at once what this handle's
  // transfers wait for (a device that no longer answers: a card pulled out, a stick that hangs):
  // the transfer in flight and every later one fail (kErrorOperationAborted where the system has
  // no code of its own), so the job's thread returns to see the cancel. The token outlives the
  // handle. Where transfers end on their own anyway, a handle ignores it; one that wraps another
  // passes it on.
  // NOLINTNEXTLINE(performance-unnecessary-value-param): a sink; the handles that listen keep it
  virtual void cancelOn(std::shared_ptr<CancelToken> /*token*/) {}

  // Closes with its result; later calls fail.
  virtual Status close() = 0;
};

using BlockHandlePtr = std::unique_ptr<BlockHandle>;

// Refusals the platform makes itself before a restore writes anything. The customer bit (29) keeps
// them apart from every code the system uses; ownMessage gives their texts.
constexpr ErrorCode kErrorSystemDisk = 0x20000001;
constexpr ErrorCode kErrorVolumeInUse = 0x20000002;
// A held write that the device took only in part when it was finally written.
constexpr ErrorCode kErrorIncompleteWrite = 0x20000003;
// A file to be created exists already: a file, or a link of that name, wherever it leads.
constexpr ErrorCode kErrorFileExists = 0x20000004;
// A file to be read is not a plain file (a link, a pipe, a device).
constexpr ErrorCode kErrorNotAFile = 0x20000005;
// The platform cannot tell which devices the running system stands on, so it writes to none.
constexpr ErrorCode kErrorSystemUnknown = 0x20000006;
// A device name that reaches another device than the listing showed under it, or one it never
// showed.
constexpr ErrorCode kErrorDeviceChanged = 0x20000007;
// The image lies on the device the job would write (a restore's target, a save's source): a loop
// device backed by the image, or a file system of the device holds it, directly or through loop
// devices stacked on it.
constexpr ErrorCode kErrorImageOnDevice = 0x20000008;
// The system's policy (polkit) did not let this user open or unmount the device: no rule allows
// it, or nobody gave an administrator's password.
constexpr ErrorCode kErrorNotAuthorized = 0x20000009;
// This platform cannot replace a file in one step (see DeviceIo::replaceFile).
constexpr ErrorCode kErrorNoSafeReplace = 0x2000000B;

// A transfer ended by a cancel (BlockHandle::cancelOn) on a platform whose system has no code for it.
constexpr ErrorCode kErrorOperationAborted = 0x2000000A;

// Compressed images (0x20000100 to 0x200001FF; the codec's own texts, see systemMessage). A read of
// a compressed image whose data does not decode: the handle's failureText() says why.
constexpr ErrorCode kErrorImageDamaged = 0x20000100;
// A compressed image that does not record its decoded size was asked for it.
constexpr ErrorCode kErrorSizeUnknown = 0x20000101;
// A compression this build cannot read or write.
constexpr ErrorCode kErrorCompressionUnavailable = 0x20000102;
constexpr ErrorCode kCodecErrorFirst = 0x20000100;
constexpr ErrorCode kCodecErrorLast = 0x200001FF;

inline std::string ownMessage(ErrorCode code) {
  switch (code) {
    case kErrorSystemDisk:
      return "This disk holds the running system (its Windows, boot or paging-file volume) and cannot be "
             "overwritten while it runs. Nothing was written.";
    case kErrorVolumeInUse:
      return "A volume of the target is in use and could not be locked. Close every program and window "
             "that uses it, then try again. Nothing was written.";
    case kErrorIncompleteWrite:
      return "The device took fewer bytes than were written to it.";
    case kErrorFileExists:
      return "File name exists!";
    case kErrorSystemUnknown:
      return "Sektoro cannot tell which disks the running system stands on, so it overwrites none of them. "
             "Nothing was written.";
    case kErrorNotAFile:
      return "This is not a plain file (it is a link, a pipe or a device), so it is not read.";
    case kErrorDeviceChanged:
      return "No such device";
    case kErrorImageOnDevice:
      return "The image lies on the disk or volume it would be copied to or from (through a loop device backed "
             "by it, or a file system stored on it), so the copy would overwrite or read its own image. "
             "Nothing was written.";
    case kErrorNotAuthorized:
      return "The system's policy did not allow Sektoro to use this device for you, so nothing was written. "
             "To go on, give an administrator's password when the desktop asks for one (start Sektoro from "
             "your desktop session), or start it as an administrator: sudo sektoro";
    case kErrorNoSafeReplace:
      return "Sektoro cannot replace a file safely here.";
    case kErrorOperationAborted:
      return "The transfer was cancelled.";
    case kErrorImageDamaged:
      return "The compressed image is damaged: its data does not decode.";
    case kErrorSizeUnknown:
      return "The compressed image does not record its size.";
    case kErrorCompressionUnavailable:
      return "Sektoro cannot read or write this kind of compression here. It reads raw images.";
    default:
      return {};
  }
}

class DeviceIo {
 public:
  virtual ~DeviceIo() = default;
  virtual Result<BlockHandlePtr> open(const std::string& name, OpenMode mode) = 0;
  // Creates the file, which must not exist yet, and returns it open to be written (others may
  // read); the job keeps this handle and never opens the file by its name again. The name is
  // never followed: a link there, even one that leads nowhere, or a file that appeared since the
  // name was checked, fails with kErrorFileExists. The file belongs to the user who started the
  // program and only they may read it: an image carries whatever secrets its disk held.
  virtual Result<BlockHandlePtr> createNew(const std::string& path) = 0;
  // A save's image, created as createNew creates a file, and stored as asked. A platform that
  // cannot store it so fails with its own code (a codec's), and creates nothing. By default every
  // image is stored plain.
  // Whether createImage can store an image so here (Save As offers only those).
  [[nodiscard]] virtual bool stores(ImageStorage storage) { return storage != ImageStorage::Zstd; }
  virtual Result<BlockHandlePtr> createImage(const std::string& path, ImageStorage storage) {
    if (storage == ImageStorage::Zstd) return Result<BlockHandlePtr>::failure(kErrorCompressionUnavailable);
    return createNew(path);
  }
  // Writes a small file whole, so that path holds either what it held or all of contents, never a
  // part: a new file beside it, created as createNew creates files, written, flushed, then
  // renamed over path (a link of that name is replaced, never followed).
  virtual Status replaceFile(const std::string& /*path*/, const std::string& /*contents*/) {
    return kErrorNoSafeReplace;
  }
  // A small plain file read whole, up to limit bytes. The name is not followed, and a link, a
  // pipe or a device fails (kErrorNotAFile) at once instead of being read or waited for.
  virtual Result<std::string> readSmallFile(const std::string& path, std::size_t limit) = 0;
  // What a device name or a file path reaches now, as a token that differs once the name means
  // another device or file (a Refresh that bound it elsewhere, a file replaced); empty when there
  // is nothing of that name.
  virtual std::string identityOf(const std::string& name) = 0;
  // Whether a job may read or write file while it writes or reads device: kErrorImageOnDevice when
  // the file lies on the device (see there). Asked before anything is taken offline or written. By
  // default nothing can be told and the two are taken apart.
  virtual Status keepsApart(BlockHandle& /*file*/, BlockHandle& /*device*/) { return kSuccess; }
  // How many disk numbers a listing probes, from PhysicalDrive0 on: ten where disks are numbered
  // 0 to 9, more where the platform numbers every disk it has.
  virtual int diskNumbers() { return 10; }
  // Whether something of that name exists that a new file would replace: a file, or a link, even
  // one that leads nowhere (a folder is no file).
  virtual bool fileExists(const std::string& path) = 0;
  // The system's message text for an error code (empty when it has none).
  virtual std::string systemMessage(ErrorCode code) = 0;

  // Before a write to the whole disk numbered `disk`: locks and takes offline every volume that
  // lies on it, kept so while the returned handles stay open. A platform that can tell refuses
  // (kErrorSystemDisk, kErrorVolumeInUse) before it takes anything offline. By default: the
  // volumes with a drive letter, in letter order, whatever their lock answers.
  virtual Result<std::vector<BlockHandlePtr>> takeDiskOffline(std::uint32_t disk) {
    std::vector<BlockHandlePtr> held;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      Result<BlockHandlePtr> volume = open(std::string("\\\\.\\") + letter + ":", OpenMode::ReadWriteShared);
      if (!volume.ok()) continue;
      const Result<std::uint32_t> number = volume.value->diskNumber();
      if (number.ok() && number.value == disk) {
        static_cast<void>(takeVolumeOffline(*volume.value));
        held.push_back(std::move(volume.value));
      } else {
        static_cast<void>(volume.value->close());  // only examined
      }
    }
    return Result<std::vector<BlockHandlePtr>>::success(std::move(held));
  }

  // Before a write to a volume opened for it: locks it and takes its file system offline. A
  // platform that can tell fails (kErrorVolumeInUse) when the volume cannot be kept locked. By
  // default: where the lock is refused while the file system is in use, it is asked again once
  // the volume is off, and neither answer is an error.
  virtual Status takeVolumeOffline(BlockHandle& volume) {
    const bool locked = volume.lock() == kSuccess;
    static_cast<void>(volume.dismount());
    if (!locked) static_cast<void>(volume.lock());
    return kSuccess;
  }

  // After a whole disk's volumes were taken offline: the job holds the disk itself so that nothing
  // else uses it while it is written. A platform whose lock is what keeps others out fails when
  // it cannot be had. By default the lock is asked for (a disk handle cannot be locked on every
  // system) and its answer is not needed.
  virtual Status holdTarget(BlockHandle& disk) {
    static_cast<void>(disk.lock());
    return kSuccess;
  }
};

}  // namespace platform
