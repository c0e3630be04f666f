// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/device_io.h"
#include "platform/linux/blockio/user_rights_open.h"

namespace linuxplatform {

namespace {

platform::ErrorCode lastError() { return static_cast<platform::ErrorCode>(errno); }

}  // namespace

// On success the caller owns the descriptor. Only EEXIST is translated, so that callers can tell a
// taken name from other failures, which keep their errno.
platform::Result<int> createUserFile(const std::string& path) {
  // O_EXCL with O_CREAT fails on any name that exists, a link included, and follows none. Made
  // with the user's rights, the file is theirs, in a folder where they may make it.
  const platform::Result<int> created =
      openWithUserRights(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (!created.ok() && created.error == EEXIST) return platform::Result<int>::failure(platform::kErrorFileExists);
  return created;
}

// Reads up to EOF rather than trusting st_size, since the file may change meanwhile. A file of
// exactly limit bytes passes: with a limit of 4096, a 5000-byte file gets through the first read
// and fails with EFBIG after the second.
platform::Result<std::string> readPlainFile(const std::string& path, std::size_t limit) {
  using Text = platform::Result<std::string>;
  // O_NONBLOCK: opening a pipe waits for a writer otherwise; O_NOFOLLOW: a link fails (ELOOP).
  const platform::Result<int> opened =
      openWithUserRights(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (!opened.ok()) return Text::failure(opened.error == ELOOP ? platform::kErrorNotAFile : opened.error);
  const int fd = opened.value;
  struct stat info {};
  // Checked on the descriptor, not the path, so the file judged is the one that is read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Text::failure(platform::kErrorNotAFile);
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved before close, which may overwrite errno.
      const platform::ErrorCode error = lastError();
      ::close(fd);
      return Text::failure(error);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > limit) {
      ::close(fd);
      return Text::failure(EFBIG);
    }
  }
  ::close(fd);
  return Text::success(std::move(text));
}

// Empty where nothing can be looked up. lstat describes a link itself, so its target has to be
// added separately.
std::string fileIdentity(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::lstat(path.c_str(), &info) != 0) return {};
  std::string identity = identityOfStat(info);
  if (!S_ISLNK(info.st_mode)) return identity;
  // A link and what it leads to: either replaced, the name reaches something else.
  identity += ">";
  // A link that leads nowhere keeps a bare ">" at its end, so it differs from the same link once
  // its target exists.
  if (::stat(path.c_str(), &info) == 0) identity += identityOfStat(info);
  return identity;
}

// The name's identity is used only if it still leads to the open file: with "A>B" named and B
// open, the result is "A>B"; if the name now leads to C, it is B alone. Empty when fd is not a
// regular file.
std::string openedFileIdentity(const std::string& path, int fd) {
  std::string reached = descriptorFileIdentity(fd);
  if (reached.empty()) return {};
  std::string named = fileIdentity(path);
  const std::size_t link = named.rfind('>');
  const std::string_view end =
      link == std::string::npos ? std::string_view(named) : std::string_view(named).substr(link + 1);
  return end == reached ? named : reached;
}

std::string descriptorFileIdentity(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return identityOfStat(info);
}

// Takes the first two fields: "2049:131:..." gives device 2049, inode 131. For a link's identity
// that is the link's own place, not its target's.
std::optional<FilePlace> placeOfIdentity(const std::string& identity) {
  const std::size_t first = identity.find(':');
  const std::size_t second = first == std::string::npos ? first : identity.find(':', first + 1);
  if (second == std::string::npos) return std::nullopt;
  // stoull throws on a field without digits or out of range; both mean no place.
  try {
    return FilePlace{static_cast<dev_t>(std::stoull(identity.substr(0, first))),
                     static_cast<ino_t>(std::stoull(identity.substr(first + 1, second - first - 1)))};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Device and inode must stay the first two fields for placeOfIdentity, and no field may contain
// ">", which separates a link from its target. The change time reveals a rewrite even where the
// modification time was set back.
std::string identityOfStat(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_mode) + ":" +
         std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ctim.tv_sec) + "." +
         std::to_string(info.st_ctim.tv_nsec);
}

}  // namespace linuxplatform
