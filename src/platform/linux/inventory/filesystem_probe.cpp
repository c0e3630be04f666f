// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/filesystem_probe.h"

#include <blkid/blkid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <memory>

#include "platform/linux/inventory/sysfs_scan.h"
#include "platform/linux/inventory/udev_database.h"

namespace linuxplatform {

namespace {

struct ProbeDeleter {
  void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};
using ProbePtr = std::unique_ptr<blkid_struct_probe, ProbeDeleter>;

std::string lookup(blkid_probe probe, const char* name) {
  const char* value = nullptr;
  if (blkid_probe_lookup_value(probe, name, &value, nullptr) != 0 || value == nullptr) return {};
  return value;
}

// udev's entry for the block device at devPath; nothing where udev has none.
std::optional<FileSystemFacts> udevFileSystem(const std::string& devPath) {
  struct stat info {};
  if (::stat(devPath.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return std::nullopt;
  return parseUdevFileSystem(readKernelFile("/run/udev/data/b" + std::to_string(major(info.st_rdev)) + ":" +
                                            std::to_string(minor(info.st_rdev))));
}

}  // namespace

std::optional<FileSystemFacts> probeFileSystem(const std::string& devPath) {
  ProbePtr probe(blkid_new_probe_from_filename(devPath.c_str()));
  // A user may not read most devices: udev's own probe of them is readable by all.
  if (!probe) return errno == EACCES || errno == EPERM ? udevFileSystem(devPath) : std::nullopt;
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_USAGE);
  blkid_probe_filter_superblocks_usage(probe.get(), BLKID_FLTR_ONLYIN, BLKID_USAGE_FILESYSTEM);
  blkid_probe_enable_partitions(probe.get(), 0);
  // 0: found one; 1: nothing; negative: unreadable or ambivalent.
  if (blkid_do_safeprobe(probe.get()) != 0) return std::nullopt;
  FileSystemFacts facts{lookup(probe.get(), "TYPE"), lookup(probe.get(), "LABEL")};
  if (facts.type.empty()) return std::nullopt;
  return facts;
}

}  // namespace linuxplatform
