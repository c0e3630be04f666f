// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device or file reached through a file descriptor, plainly: positioned transfers that go on
// until the whole count has moved (or the end of a file is met), fsync as the flush, and an
// exclusive open of the same block device as the lock. Keeping a device busy ahead of and behind
// the copy is StreamedHandle's job, which wraps one of these.
#include <string>
#include <utility>

#include "platform/device_io.h"

namespace linuxplatform {

class FdHandle : public platform::BlockHandle {
 public:
  // Takes ownership of fd; path is what it was opened as. direct: fd was opened with O_DIRECT, so
  // a short read ends a transfer (its continuation would not be aligned).
  FdHandle(int fd, std::string path, bool direct = false);
  ~FdHandle() override;
  FdHandle(const FdHandle&) = delete;
  FdHandle& operator=(const FdHandle&) = delete;

  platform::Result<std::uint32_t> bytesPerSector() override;
  platform::Result<std::uint64_t> length() override;
  platform::Result<std::uint32_t> diskNumber() override;
  platform::Status lock() override;
  platform::Status dismount() override;
  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override;
  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override;
  platform::Status flush() override;
  platform::Status close() override;
  // A plain file's identity, from its descriptor (or as named when it was opened, see
  // nameIdentity); empty for a device.
  [[nodiscard]] std::string identity() const override;
  // A file opened only to be read, by a name that may be a link: its identity as that name gave it.
  void nameIdentity(std::string identity) { named_ = std::move(identity); }

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] bool direct() const { return direct_; }
  [[nodiscard]] bool isBlockDevice() const;

 private:
  int fd_;
  int lockFd_ = -1;
  std::string path_;
  std::string named_;
  bool direct_ = false;
};

// The sector size a plain file stands in with when it takes a device's place.
inline constexpr std::uint32_t kFileSectorSize = 512;

}  // namespace linuxplatform
