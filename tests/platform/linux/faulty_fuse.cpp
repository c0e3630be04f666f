// SPDX-License-Identifier: GPL-3.0-or-later
// Storage that fails where a test says: a FUSE file system that passes the plain files of a backing
// folder through, and fails reads or writes at chosen byte ranges of them with a chosen error, or
// every request from a chosen offset on (the medium gone). Under a loop device (direct I/O) one of
// its files is a block device that fails as a failing disk does; an image folder on it fails an
// image file's reads or writes. Requests reach it as the kernel made them, up to 1 MiB.
//
//   sektoro_faulty_fuse BACKING_FOLDER MOUNTPOINT [RULE...] -- [fuse options]
// RULE: read:FROM:TO:ERRNO  write:FROM:TO:ERRNO  (a request that touches [FROM, TO) fails; the
//       others, after it too, are served)
//       gone:read:BYTES  gone:write:BYTES  (once that many bytes were read, or written, every request
//       fails with EIO: the medium was pulled in the middle of a copy; probes by others, a few
//       reads here and there, barely count)
// Runs in the foreground until the mount point is unmounted (fusermount3 -u, umount).
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Rule {
  bool write = false;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  int error = EIO;
};

struct State {
  int folder = -1;  // the backing folder
  std::vector<Rule> rules;
  bool goneByWrites = false;
  std::uint64_t goneAfter = UINT64_MAX;
  std::atomic<std::uint64_t> served{0};  // bytes of the kind that counts towards gone
  std::atomic<bool> gone{false};
};

State state;

// The backing name of a path: only names directly in the folder.
const char* nameOf(const char* path) { return path[0] == '/' && path[1] != '\0' ? path + 1 : "."; }

// The error a request meets, or 0.
int faultFor(bool write, std::uint64_t offset, std::size_t size) {
  if (state.gone.load()) return EIO;
  if (write == state.goneByWrites && state.served.fetch_add(size) + size > state.goneAfter) {
    state.gone.store(true);
    return EIO;
  }
  for (const Rule& rule : state.rules) {
    if (rule.write == write && offset < rule.to && offset + size > rule.from) return rule.error;
  }
  return 0;
}

int getattr(const char* path, struct stat* info, fuse_file_info* file) {
  const int done = file != nullptr ? ::fstat(static_cast<int>(file->fh), info)
                                   : ::fstatat(state.folder, nameOf(path), info, AT_SYMLINK_NOFOLLOW);
  return done == 0 ? 0 : -errno;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/, fuse_file_info* /*file*/,
            fuse_readdir_flags /*flags*/) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  const int fd = ::openat(state.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return -EIO;
  }
  while (const dirent* entry = ::readdir(dir)) {
    fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  }
  ::closedir(dir);
  return 0;
}

int openFile(const char* path, fuse_file_info* file, int flags, mode_t mode) {
  // The backing file is opened plainly: the faults are this file system's, not the folder's.
  const int fd = ::openat(state.folder, nameOf(path), (flags & ~O_DIRECT) | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return -errno;
  file->fh = static_cast<std::uint64_t>(fd);
  file->direct_io = 1;  // no page cache in between: every request arrives as it was made
  return 0;
}

int open(const char* path, fuse_file_info* file) { return openFile(path, file, file->flags, 0); }

int create(const char* path, mode_t mode, fuse_file_info* file) {
  const int opened = openFile(path, file, file->flags | O_CREAT, mode);
  if (opened != 0) return opened;
  // The caller's, as a file it made on any file system would be.
  const fuse_context* caller = fuse_get_context();
  if (::fchown(static_cast<int>(file->fh), caller->uid, caller->gid) != 0) return -errno;
  return 0;
}

int read(const char* /*path*/, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  if (const int error = faultFor(false, static_cast<std::uint64_t>(offset), size)) return -error;
  const ssize_t n = ::pread(static_cast<int>(file->fh), buffer, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int write(const char* /*path*/, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  if (const int error = faultFor(true, static_cast<std::uint64_t>(offset), size)) return -error;
  const ssize_t n = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int fsync(const char* /*path*/, int /*datasync*/, fuse_file_info* file) {
  if (state.gone.load()) return -EIO;
  return ::fdatasync(static_cast<int>(file->fh)) == 0 ? 0 : -errno;
}

int release(const char* /*path*/, fuse_file_info* file) {
  ::close(static_cast<int>(file->fh));
  return 0;
}

int truncate(const char* path, off_t size, fuse_file_info* file) {
  const int done = file != nullptr ? ::ftruncate(static_cast<int>(file->fh), size) : [&]() {
    const int fd = ::openat(state.folder, nameOf(path), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    const int cut = ::ftruncate(fd, size);
    ::close(fd);
    return cut;
  }();
  return done == 0 ? 0 : -errno;
}

int unlinkFile(const char* path) { return ::unlinkat(state.folder, nameOf(path), 0) == 0 ? 0 : -errno; }

// A file written whole beside another and renamed over it (a map beside its image).
int renameFile(const char* from, const char* to, unsigned int flags) {
  if (flags != 0) return -EINVAL;
  return ::renameat(state.folder, nameOf(from), state.folder, nameOf(to)) == 0 ? 0 : -errno;
}

int chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* /*file*/) {
  return ::fchownat(state.folder, nameOf(path), uid, gid, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

int chmod(const char* path, mode_t mode, fuse_file_info* /*file*/) {
  return ::fchmodat(state.folder, nameOf(path), mode, 0) == 0 ? 0 : -errno;
}

int utimens(const char* path, const timespec times[2], fuse_file_info* /*file*/) {
  return ::utimensat(state.folder, nameOf(path), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

int statfs(const char* /*path*/, struct statvfs* info) { return ::fstatvfs(state.folder, info) == 0 ? 0 : -errno; }

void* init(fuse_conn_info* connection, fuse_config* config) {
  connection->max_write = 1 << 20;
  connection->max_read = 1 << 20;
  config->direct_io = 1;
  config->kernel_cache = 0;
  config->use_ino = 1;
  return nullptr;
}

bool parseRule(const std::string& text) {
  unsigned long long from = 0;
  unsigned long long to = 0;
  int error = 0;
  char kind[8] = {};
  if (std::sscanf(text.c_str(), "gone:%7[a-z]:%llu", kind, &from) == 2) {
    if (std::strcmp(kind, "read") != 0 && std::strcmp(kind, "write") != 0) return false;
    state.goneByWrites = std::strcmp(kind, "write") == 0;
    state.goneAfter = from;
    return true;
  }
  if (std::sscanf(text.c_str(), "%7[a-z]:%llu:%llu:%d", kind, &from, &to, &error) != 4 || from >= to) return false;
  if (std::strcmp(kind, "read") != 0 && std::strcmp(kind, "write") != 0) return false;
  state.rules.push_back({std::strcmp(kind, "write") == 0, from, to, error});
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BACKING_FOLDER MOUNTPOINT [RULE...] -- [fuse options]\n", argv[0]);
    return 2;
  }
  state.folder = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (state.folder < 0) {
    std::perror(argv[1]);
    return 1;
  }
  int at = 3;
  for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
    if (!parseRule(argv[at])) {
      std::fprintf(stderr, "%s: not a rule: %s\n", argv[0], argv[at]);
      return 2;
    }
  }
  fuse_operations operations{};
  operations.getattr = getattr;
  operations.readdir = readdir;
  operations.open = open;
  operations.create = create;
  operations.read = read;
  operations.write = write;
  operations.fsync = fsync;
  operations.release = release;
  operations.truncate = truncate;
  operations.unlink = unlinkFile;
  operations.rename = renameFile;
  operations.chown = chown;
  operations.chmod = chmod;
  operations.utimens = utimens;
  operations.statfs = statfs;
  operations.init = init;
  // Foreground, many threads; anyone may enter (a test user's copy too), the kernel checking the
  // files' own modes.
  std::vector<std::string> options{argv[0], "-f", "-o",
                                   "max_read=1048576,max_threads=16,allow_other,default_permissions", argv[2]};
  for (++at; at < argc; ++at) options.emplace_back(argv[at]);
  std::vector<char*> args;
  for (std::string& option : options) args.push_back(option.data());
  return fuse_main(static_cast<int>(args.size()), args.data(), &operations, nullptr);
}
