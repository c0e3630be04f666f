// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/linux_shell.h"

#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/linux/inventory/sysfs_scan.h"
#include "platform/linux/session/process_spawn.h"

namespace linuxplatform {

namespace {

// Answers questions about volumes, free space and file size limits, and opens links. Volume rows
// and drive letters are looked up in an inventory taken anew on each call; other paths are
// measured on the file system of their nearest existing ancestor. Both routes end in statvfsFree,
// which hands errno on as the error code.
platform::Result<std::uint64_t> statvfsFree(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0)
    return platform::Result<std::uint64_t>::failure(static_cast<platform::ErrorCode>(errno));
  // All free blocks, not only those an unprivileged user may take.
  return platform::Result<std::uint64_t>::success(static_cast<std::uint64_t>(info.f_bfree) *
                                                  static_cast<std::uint64_t>(info.f_frsize));
}

// The path itself when it exists, else its nearest existing ancestor (a file about to be made).
std::string nearestExisting(const std::string& path) {
  namespace fs = std::filesystem;
  // With only /data present, /data/new/x.img climbs to /data/new and then to /data.
  fs::path current = fs::path(path).lexically_normal();
  std::error_code error;
  while (!current.empty()) {
    if (fs::exists(current, error)) return current.string();
    const fs::path parent = current.parent_path();
    // The parent of "/" is "/" itself, so without this check the loop would not end.
    if (parent == current) break;
    current = parent;
  }
  // A relative name such as new.img runs out of parents and is measured in the current folder.
  return path.starts_with('/') ? "/" : ".";
}

}  // namespace

std::string volumeLabelText(const std::string& label, const std::string& deviceName) {
  const std::string device = "(" + deviceName + ")";
  return label.empty() ? device : label + " " + device;
}

std::optional<char> letterOfRoot(const std::string& path) {
  // "D:" and "D:\" pass; "D:/" and "D:\x" do not. The cast matters because isalpha is undefined
  // for negative char values.
  const bool shaped = (path.size() == 2 || (path.size() == 3 && path[2] == '\\')) && path[1] == ':' &&
                      std::isalpha(static_cast<unsigned char>(path[0])) != 0;
  if (!shaped) return std::nullopt;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
}

bool openInBrowser(const std::string& address) {
  // Root opens nothing as itself: a browser running as root would hold root's rights.
  const std::optional<DesktopUser> user = invokingDesktopUser();
  if (::geteuid() == 0 && !user) return false;
  // Without root, user is empty and xdg-open runs as ourselves. True means the program was
  // started, not that a page opened.
  return spawnDetached({"xdg-open", address}, user);
}

LinuxShell::LinuxShell(InventorySource inventory, FileSystemProber prober, LinkOpener opener)
    : inventory_(std::move(inventory)), prober_(std::move(prober)), opener_(std::move(opener)) {}

namespace {

platform::Result<std::uint64_t> volumeFree(const VolumeInfo& volume) {
  // An unmounted volume has no path to ask statvfs about, so it gets an error rather than 0 bytes
  // free.
  if (volume.mountPoints.empty()) return platform::Result<std::uint64_t>::failure(ENOTCONN);
  return statvfsFree(volume.mountPoints.front());
}

}  // namespace

platform::Result<std::string> LinuxShell::labelOf(const VolumeInfo& volume) {
  // A failed probe is not an error: the label falls back to the device name alone, as in "(sdb1)".
  const auto facts = prober_(devicePath(volume.name));
  return platform::Result<std::string>::success(volumeLabelText(facts ? facts->label : std::string(), volume.name));
}

std::vector<platform::VolumeRow> LinuxShell::volumes() {
  const Inventory inventory = inventory_();
  std::vector<platform::VolumeRow> rows;
  for (const VolumeInfo& volume : inventory.volumes) {
    platform::VolumeRow row;
    row.letter = volume.letter;
    row.driveType = volume.driveType;
    // Drive types from kDriveCdrom up are neither probed nor measured; their rows keep the default
    // label and free space.
    if (volume.driveType < platform::kDriveCdrom) {
      row.label = labelOf(volume);
      row.freeBytes = volumeFree(volume);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

platform::Result<std::uint64_t> LinuxShell::freeBytes(const std::string& path) {
  if (path.empty()) return platform::Result<std::uint64_t>::failure(EINVAL);
  // Letters go first: as a Linux path, "D:\" would usually not exist and the current folder's
  // space would be reported.
  if (const auto letter = letterOfRoot(path)) {
    const Inventory inventory = inventory_();
    const VolumeInfo* volume = inventory.volumeByLetter(*letter);
    if (volume == nullptr) return platform::Result<std::uint64_t>::failure(ENOENT);
    return volumeFree(*volume);
  }
  return statvfsFree(nearestExisting(path));
}

std::uint64_t LinuxShell::largestFile(const std::string& root) {
  // vfat keeps a file's length in 32 bits, as FAT does everywhere.
  constexpr decltype(statfs::f_type) kVfatMagic = 0x4d44;
  struct statfs info {};
  // UINT64_MAX means no known limit, which is also the answer when the file system cannot be
  // asked.
  if (root.empty() || ::statfs(nearestExisting(root).c_str(), &info) != 0) return UINT64_MAX;
  return info.f_type == kVfatMagic ? 0xFFFFFFFFu : UINT64_MAX;
}

}  // namespace linuxplatform
