// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/image_placement.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/device_io.h"
#include "platform/linux/inventory/mountinfo.h"
#include "platform/linux/inventory/sysfs_scan.h"

namespace linuxplatform {

namespace {

namespace fs = std::filesystem;

using FileKey = std::pair<dev_t, ino_t>;

// Stacks are a few levels deep; a longer chain is a loop of loop devices.
constexpr int kMaxDepth = 16;

const fs::path kBlock = "/sys/class/block";

std::vector<std::string> entryNames(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) names.push_back(entry.path().filename().string());
  return names;
}

// The disk a partition belongs to; empty for a whole device.
std::string diskOfPartition(const std::string& name) {
  std::error_code error;
  if (!fs::exists(kBlock / name / "partition", error)) return {};
  const fs::path real = fs::canonical(kBlock / name, error);
  return error ? std::string() : real.parent_path().filename().string();
}

bool overlaps(const std::string& one, const std::string& other) {
  return one == other || diskOfPartition(one) == other || diskOfPartition(other) == one;
}

// A file system of an anonymous device (btrfs, an overlay) is named by its mount's source.
std::string anonymousSource(dev_t device) {
  for (const MountEntry& mount : parseMountinfo(readKernelFile("/proc/self/mountinfo"))) {
    if (mount.major != ::major(device) || mount.minor != ::minor(device)) continue;
    std::error_code error;
    const fs::path real = fs::canonical(mount.source, error);
    struct stat info {};
    if (error || real.parent_path() != "/dev" || ::stat(real.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) continue;
    return real.filename().string();
  }
  return {};
}

// The kernel name of the block device with that number; empty where there is none.
std::string blockDeviceNamed(dev_t device) {
  if (::major(device) == 0) return anonymousSource(device);
  std::error_code error;
  const fs::path real =
      fs::canonical("/sys/dev/block/" + std::to_string(::major(device)) + ":" + std::to_string(::minor(device)), error);
  return error ? std::string() : real.filename().string();
}

// The file a loop device reads and writes. Asked of the device (its device and inode, whatever
// the file's names are now), else by the path sysfs gives.
std::optional<FileKey> loopBacking(const std::string& name) {
  std::error_code error;
  if (!fs::exists(kBlock / name / "loop", error)) return std::nullopt;
  const std::string path = "/dev/" + name;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    loop_info64 info{};
    const int asked = ::ioctl(fd, LOOP_GET_STATUS64, &info);
    ::close(fd);
    if (asked == 0) return FileKey{static_cast<dev_t>(info.lo_device), static_cast<ino_t>(info.lo_inode)};
  }
  std::string backing = readKernelFile((kBlock / name / "loop" / "backing_file").string());
  while (!backing.empty() && (backing.back() == '\n' || backing.back() == ' ')) backing.pop_back();
  struct stat info {};
  if (backing.empty() || ::stat(backing.c_str(), &info) != 0) return std::nullopt;
  return FileKey{info.st_dev, info.st_ino};
}

// A device and the devices it is made of (device-mapper, md), each once.
void addWithMembers(const std::string& name, std::set<std::string>& devices, int depth) {
  if (name.empty() || depth > kMaxDepth || !devices.insert(name).second) return;
  for (const std::string& member : entryNames(kBlock / name / "slaves")) addWithMembers(member, devices, depth + 1);
}

// The loop device behind a device: itself, or the disk it is a partition of.
std::optional<FileKey> backingOfDeviceOrDisk(const std::string& name) {
  if (auto backing = loopBacking(name)) return backing;
  const std::string disk = diskOfPartition(name);
  return disk.empty() ? std::nullopt : loopBacking(disk);
}

// Where a file's bytes lie: the devices of its file system and what they are made of, and, where
// one of them is a loop device (or a partition of one), the backing file and where that lies.
struct Holders {
  std::set<std::string> devices;
  std::set<FileKey> files;
};

void addHoldersOfFile(const FileKey& file, Holders& holders, int depth) {
  if (depth > kMaxDepth) return;
  std::set<std::string> devices;
  addWithMembers(blockDeviceNamed(file.first), devices, depth);
  for (const std::string& device : devices) {
    holders.devices.insert(device);
    if (const auto backing = backingOfDeviceOrDisk(device); backing && holders.files.insert(*backing).second) {
      addHoldersOfFile(*backing, holders, depth + 1);
    }
  }
}

// What a job that writes (or reads) a whole device reaches: the device and what it is made of,
// written whole; the backing files of loop devices among them, written whole (a partition of a
// loop device: in part); and, through the file systems those files lie on, more files in part.
struct Reached {
  std::set<std::string> devices;
  std::set<FileKey> wholeFiles;
  std::set<FileKey> partFiles;
};

void addPartFilesBeneath(const FileKey& file, Reached& reached, int depth) {
  if (depth > kMaxDepth) return;
  std::set<std::string> devices;
  addWithMembers(blockDeviceNamed(file.first), devices, depth);
  for (const std::string& device : devices) {
    if (const auto backing = backingOfDeviceOrDisk(device); backing && reached.partFiles.insert(*backing).second) {
      addPartFilesBeneath(*backing, reached, depth + 1);
    }
  }
}

Reached reachedBy(const std::string& kernelName) {
  Reached reached;
  addWithMembers(kernelName, reached.devices, 0);
  for (const std::string& device : reached.devices) {
    if (const auto whole = loopBacking(device)) {
      reached.wholeFiles.insert(*whole);
    } else if (const auto part = backingOfDeviceOrDisk(device)) {
      reached.partFiles.insert(*part);
    }
  }
  for (const std::set<FileKey>* files : {&reached.wholeFiles, &reached.partFiles}) {
    const std::set<FileKey> beneath = *files;
    for (const FileKey& file : beneath) addPartFilesBeneath(file, reached, 1);
  }
  return reached;
}

}  // namespace

platform::Status imageApartFrom(const FilePlace& image, const std::string& kernelName) {
  const FileKey imageKey{image.device, image.inode};
  const Reached reached = reachedBy(kernelName);
  // The image itself written, whole or in part.
  if (reached.wholeFiles.count(imageKey) != 0 || reached.partFiles.count(imageKey) != 0) {
    return platform::kErrorImageOnDevice;
  }
  Holders holders;
  addHoldersOfFile(imageKey, holders, 0);
  // A device or a file the image lies in, written whole.
  for (const std::string& holder : holders.devices) {
    for (const std::string& device : reached.devices) {
      if (overlaps(holder, device)) return platform::kErrorImageOnDevice;
    }
  }
  for (const FileKey& holder : holders.files) {
    if (reached.wholeFiles.count(holder) != 0) return platform::kErrorImageOnDevice;
  }
  return platform::kSuccess;
}

}  // namespace linuxplatform
