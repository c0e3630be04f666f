// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: raw access to volumes, disks, optical drives and files. Device names are the logic's
// ("\\.\C:", "\\.\PhysicalDrive0", "\\.\CdRom0"); how they map to real devices is the platform's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os_result.h"

namespace platform {

enum class OpenMode {
  Probe,            // a listing's look at a device it may show: read, others may read and write; where
                    // names can come to mean other devices, it also binds the name to this device
  ReadShared,       // measuring a file, the source of a save: read, others may read and write
  ReadWriteShared,  // a restore target and the volumes examined for it
  WriteImage,       // an image or ISO file to write, after it was created empty: others may read
  ReadImage,        // an image to restore: others may read
};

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
  // Stores what was written on the medium.
  virtual Status flush() = 0;
  // Closes with its result; later calls fail.
  virtual Status close() = 0;
};

using BlockHandlePtr = std::unique_ptr<BlockHandle>;

class DeviceIo {
 public:
  virtual ~DeviceIo() = default;
  virtual Result<BlockHandlePtr> open(const std::string& name, OpenMode mode) = 0;
  // Creates the file empty, replacing one of that name, and closes it.
  virtual Status createEmpty(const std::string& path) = 0;
  // Whether a file of that name exists (links followed).
  virtual bool fileExists(const std::string& path) = 0;
  // The system's message text for an error code (empty when it has none).
  virtual std::string systemMessage(ErrorCode code) = 0;
};

}  // namespace platform
