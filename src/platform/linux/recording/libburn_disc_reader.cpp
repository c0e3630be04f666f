// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/recording/libburn_disc_reader.h"

#include <fcntl.h>
#include <libburn/libburn.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

namespace linuxplatform {

namespace {

// libburn reads best in modest steps; an optical drive reads 32 sectors per command anyway.
constexpr std::int32_t kStepSectors = 32;

// What the write left in the page cache of a pseudo-drive's file or block device goes, so that
// the reads that follow come from the medium. Best effort: a file that cannot be opened here is
// still read by libburn.
void dropCachedPages(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fdatasync(fd);  // dirty pages cannot be dropped
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

}  // namespace

platform::ServiceResult<std::unique_ptr<platform::DiscReader>> LibburnDiscReader::open(
    std::unique_ptr<LibburnDrive> drive) {
  int role = 0;
  {
    const std::lock_guard guard(drive->library().lock());
    role = burn::burn_drive_get_drive_role(drive->drive());
  }
  switch (role) {
    case 1:  // an optical drive: libburn's reads go to the drive by SCSI commands, past the kernel
      break;
    case 2:  // a file or block device, random access
    case 4:  // the same, read-only
      dropCachedPages(drive->mountPath());
      break;
    default:  // a pipe, a write-only file: nothing to read back
      return {platform::ServiceStatus::success(), nullptr};
  }
  return {platform::ServiceStatus::success(),
          std::unique_ptr<platform::DiscReader>(new LibburnDiscReader(std::move(drive)))};
}

platform::ServiceStatus LibburnDiscReader::read(std::int64_t first, std::int32_t count, std::uint8_t* buffer) {
  LibburnLibrary& library = drive_->library();
  for (std::int32_t done = 0; done < count;) {
    const std::int32_t step = std::min(kStepSectors, count - done);
    const off_t address = static_cast<off_t>(first + done) * platform::kDiscSectorBytes;
    const off_t bytes = static_cast<off_t>(step) * platform::kDiscSectorBytes;
    off_t got = 0;
    const std::lock_guard guard(library.lock());
    library.dropMessages();
    const int read = burn::burn_read_data(
        drive_->drive(), address, reinterpret_cast<char*>(buffer) + done * platform::kDiscSectorBytes, bytes, &got, 0);
    if (read <= 0 || got != bytes) {
      const std::int64_t bad = first + done + static_cast<std::int64_t>(got / platform::kDiscSectorBytes);
      return platform::ServiceStatus::failure(
          library.failureText("Sector " + std::to_string(bad) + " of the disc cannot be read."));
    }
    done += step;
  }
  return platform::ServiceStatus::success();
}

}  // namespace linuxplatform
