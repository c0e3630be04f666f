// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Preparing a sector copy: the device is opened before the file is created, and a job whose
// device or file does not open never starts. The caller has its figures as numbers before anything
// is opened (the window parses its captions first).
#include <cstdint>
#include <optional>
#include <string>

#include "copyengine/chunk_table.h"
#include "copyengine/copy_job.h"
#include "platform/device_io.h"
#include "platform/outcome.h"

namespace copyengine {

// The source's figures: bytes of one sector, and the sectors to copy.
struct CopyFigures {
  std::int32_t sectorSize = 0;
  std::int64_t total = 0;
};

// A prepared job, or why there is none (Io with the system's code: a device or file did not open,
// lock or go offline). When there is none, nothing stays open.
struct Prepared {
  std::optional<CopyJob> job;
  platform::Outcome outcome;
};

// How a save of that kind stores its image: a save named *.zst zstd-compressed, any other save raw
// with its blocks of zeros left as holes, an ISO save plain.
[[nodiscard]] platform::ImageStorage imageStorageFor(CopyKind kind, const std::string& imagePath);

// Save and ISO save: devicePath is read into a new file at imagePath, stored as imageStorageFor
// says.
[[nodiscard]] Prepared prepareFileSave(platform::DeviceIo& devices, CopyKind kind, const std::string& devicePath,
                                       const CopyFigures& figures, const std::string& imagePath);
// Restore: the image at imagePath onto the volume or disk of the selector's entry, which is locked
// and taken offline, with every volume that lies on a disk target. imageSeen: the image's identity
// when the user was asked (DeviceIo::identityOf); a file opened that is another is refused
// (kChangedWhileAsked). Empty: not compared.
[[nodiscard]] Prepared prepareRestore(platform::DeviceIo& devices, const std::string& imagePath,
                                      const std::string& entry, const CopyFigures& figures,
                                      const std::string& imageSeen = {});
// The same with the image already open (OpenMode::ReadImage), as its measure opened it: the job
// reads what was measured, and a compressed image is not measured a second time.
[[nodiscard]] Prepared prepareRestore(platform::DeviceIo& devices, platform::BlockHandlePtr image,
                                      const std::string& entry, const CopyFigures& figures,
                                      const std::string& imageSeen = {});

}  // namespace copyengine
