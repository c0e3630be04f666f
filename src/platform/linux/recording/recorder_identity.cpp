// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/recording/recorder_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <system_error>

namespace linuxplatform {

std::string recorderIdentity(const std::string& address) {
  constexpr std::string_view kStdio = "stdio:";
  const bool pseudo = address.rfind(kStdio, 0) == 0;
  const std::string path = pseudo ? address.substr(kStdio.size()) : address;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  if (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode)) {
    const std::string node = std::string(S_ISBLK(info.st_mode) ? "/sys/dev/block/" : "/sys/dev/char/") +
                             std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)) +
                             "/device";
    std::error_code error;
    const auto device = std::filesystem::canonical(node, error);
    if (!error) return device.string();
  }
  // Inode numbers are handed out again at once; the birth time tells a new file in the old one's
  // place (writes leave it as it is).
  std::string identity = "file:" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  struct statx born {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &born) == 0 && (born.stx_mask & STATX_BTIME) != 0) {
    identity += ":" + std::to_string(born.stx_btime.tv_sec) + "." + std::to_string(born.stx_btime.tv_nsec);
  }
  return identity;
}

}  // namespace linuxplatform
