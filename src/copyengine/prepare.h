// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Preparing a sector copy: every figure is parsed before anything is opened, the device before
// the file is created, and a job whose device or file does not open never starts.
#include <optional>
#include <string>

#include "copyengine/chunk_table.h"
#include "copyengine/copy_job.h"
#include "platform/device_io.h"

namespace copyengine {

// The figures as the page shows them: texts to parse.
struct CopyFigures {
  std::string sectorSize;
  std::string total;
};

// Save and ISO save: devicePath is read into a new file at imagePath. nullopt when the job did not
// start: a figure did not parse (the library's error is raised), or the device or file did not
// open (the system's text has been shown); nothing stays open.
[[nodiscard]] std::optional<CopyJob> prepareFileSave(platform::DeviceIo& devices, CopyKind kind,
                                                     const std::string& devicePath, const CopyFigures& figures,
                                                     const std::string& imagePath);
// Restore: the image at imagePath onto the volume or disk of the selector's entry, which is locked
// and taken offline, with every volume that lies on a disk target.
[[nodiscard]] std::optional<CopyJob> prepareRestore(platform::DeviceIo& devices, const std::string& imagePath,
                                                    const std::string& entry, const CopyFigures& figures);

}  // namespace copyengine
