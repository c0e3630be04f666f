// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/job_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/linux/blockio/open_path.h"
#include "platform/linux/blockio/user_files.h"
#include "platform/linux/blockio/user_rights_open.h"

namespace linuxplatform {

namespace {

using Opened = platform::Result<platform::BlockHandlePtr>;

bool readsOnly(platform::OpenMode mode) {
  return mode == platform::OpenMode::Probe || mode == platform::OpenMode::ReadShared ||
         mode == platform::OpenMode::ReadImage || mode == platform::OpenMode::ReadBack ||
         mode == platform::OpenMode::ReadRescue;
}

int reopenRetrying(const std::string& path, int flags) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A read-back without direct I/O (a file system without it, tmpfs): the clean cached pages are
// dropped first (the file was flushed before), so that what is read comes from the file system.
Opened readBackHandle(int fd, std::string path, bool direct) {
  if (!direct) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  return Opened::success(
      forTransfers(std::make_unique<FdHandle>(fd, std::move(path), direct), platform::OpenMode::ReadBack));
}

// The file a descriptor has open, opened again to be read past the caches: through /proc, which
// reaches the descriptor's own file and no name. Takes kept's descriptor.
Opened reopenForReadBack(int kept, std::string path) {
  const std::string self = "/proc/self/fd/" + std::to_string(kept);
  const int direct = reopenRetrying(self, O_RDONLY | O_DIRECT | O_CLOEXEC);
  if (direct >= 0) {
    ::close(kept);
    return readBackHandle(direct, std::move(path), true);
  }
  if (errno != EINVAL) {
    const int error = errno;
    ::close(kept);
    return Opened::failure(static_cast<platform::ErrorCode>(error));
  }
  const int plain = reopenRetrying(self, O_RDONLY | O_CLOEXEC);
  ::close(kept);
  if (plain < 0) return Opened::failure(static_cast<platform::ErrorCode>(errno));
  return readBackHandle(plain, std::move(path), false);
}

// A descriptor of the created file, owned until the read-back opens the file again through it.
class KeptDescriptor {
 public:
  explicit KeptDescriptor(int fd) : fd_(fd) {}
  ~KeptDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  KeptDescriptor(const KeptDescriptor&) = delete;
  KeptDescriptor& operator=(const KeptDescriptor&) = delete;
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

class CreatedFile final : public FdHandle {
 public:
  using FdHandle::FdHandle;

  ReadBackOpener readBackOpener() override {
    if (fd() < 0) return {};
    const int kept = ::fcntl(fd(), F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return {};
    auto held = std::make_shared<KeptDescriptor>(kept);
    return [held, path = path()]() -> Opened {
      const int fd = held->release();
      if (fd < 0) return Opened::failure(EBADF);  // opened once already
      return reopenForReadBack(fd, path);
    };
  }
};

}  // namespace

Opened openJobFile(const std::string& path, platform::OpenMode mode) {
  const bool readBack = mode == platform::OpenMode::ReadBack || mode == platform::OpenMode::ReadRescue;
  // O_NONBLOCK: the open of a pipe would wait for a writer; it is cleared once the file is known
  // to be a plain one.
  int flags = (readsOnly(mode) ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (readBack) flags |= O_DIRECT;
  // A file written in place (a rescue carried on) is never reached through a link.
  if (mode == platform::OpenMode::WriteImage) flags |= O_NOFOLLOW;
  platform::Result<int> opened = openWithUserRights(path, flags);
  if (!opened.ok() && readBack && opened.error == EINVAL) opened = openWithUserRights(path, flags & ~O_DIRECT);
  if (!opened.ok()) return Opened::failure(opened.error);
  const int fd = opened.value;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Opened::failure(platform::kErrorNotAFile);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    return Opened::failure(static_cast<platform::ErrorCode>(error));
  }
  if (readBack) return readBackHandle(fd, path, (status & O_DIRECT) != 0);
  auto plain = std::make_unique<FdHandle>(fd, path);
  if (readsOnly(mode)) plain->nameIdentity(openedFileIdentity(path, fd));
  return Opened::success(forTransfers(std::move(plain), mode));
}

std::unique_ptr<FdHandle> createdFileHandle(int fd, std::string path) {
  return std::make_unique<CreatedFile>(fd, std::move(path));
}

}  // namespace linuxplatform
