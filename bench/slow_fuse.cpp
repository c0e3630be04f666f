// SPDX-License-Identifier: GPL-3.0-or-later
// Storage that charges per request: a FUSE file system with one file, "data", that stands for a
// backing file and waits a fixed time before every read and write it serves. Requests reach it at
// the size the caller made them (direct I/O, up to 1 MiB), so a copy's request size and depth show
// as they would on a device whose every request pays a latency.
//
//   sektoro_slow_fuse BACKING DELAY_US MOUNTPOINT [fuse options]
// Runs in the foreground until the mount point is unmounted (fusermount3 -u, umount).
#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int backingFd = -1;
long delayMicroseconds = 0;
constexpr const char* kName = "/data";

void charge() {
  timespec wait{0, delayMicroseconds * 1000};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

int getattr(const char* path, struct stat* info, fuse_file_info* /*file*/) {
  std::memset(info, 0, sizeof(*info));
  if (std::strcmp(path, "/") == 0) {
    info->st_mode = S_IFDIR | 0755;
    info->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, kName) != 0) return -ENOENT;
  struct stat backing {};
  if (::fstat(backingFd, &backing) != 0) return -errno;
  info->st_mode = S_IFREG | 0600;
  info->st_nlink = 1;
  info->st_size = backing.st_size;
  return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/, fuse_file_info* /*file*/,
            fuse_readdir_flags /*flags*/) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, kName + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int open(const char* path, fuse_file_info* file) {
  if (std::strcmp(path, kName) != 0) return -ENOENT;
  file->direct_io = 1;  // no page cache in between: every request arrives as it was made
  return 0;
}

int read(const char* /*path*/, char* buffer, size_t size, off_t offset, fuse_file_info* /*file*/) {
  charge();
  const ssize_t n = ::pread(backingFd, buffer, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int write(const char* /*path*/, const char* buffer, size_t size, off_t offset, fuse_file_info* /*file*/) {
  charge();
  const ssize_t n = ::pwrite(backingFd, buffer, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int fsync(const char* /*path*/, int /*datasync*/, fuse_file_info* /*file*/) {
  charge();
  return ::fdatasync(backingFd) == 0 ? 0 : -errno;
}

int truncate(const char* /*path*/, off_t size, fuse_file_info* /*file*/) {
  return ::ftruncate(backingFd, size) == 0 ? 0 : -errno;
}

void* init(fuse_conn_info* connection, fuse_config* config) {
  connection->max_write = 1 << 20;
  connection->max_read = 1 << 20;
  config->direct_io = 1;
  config->kernel_cache = 0;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s BACKING DELAY_US MOUNTPOINT [fuse options]\n", argv[0]);
    return 2;
  }
  backingFd = ::open(argv[1], O_RDWR | O_CLOEXEC);
  if (backingFd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  delayMicroseconds = std::atol(argv[2]);
  fuse_operations operations{};
  operations.getattr = getattr;
  operations.readdir = readdir;
  operations.open = open;
  operations.read = read;
  operations.write = write;
  operations.fsync = fsync;
  operations.truncate = truncate;
  operations.init = init;
  // Foreground, many threads (requests in flight are served at once, each paying its wait), big
  // requests.
  std::vector<std::string> options{argv[0], "-f", "-o", "max_read=1048576", argv[3]};
  for (int i = 4; i < argc; ++i) options.emplace_back(argv[i]);
  std::vector<char*> args;
  for (std::string& option : options) args.push_back(option.data());
  return fuse_main(static_cast<int>(args.size()), args.data(), &operations, nullptr);
}
