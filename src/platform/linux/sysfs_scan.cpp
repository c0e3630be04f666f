/*
 * Collects the block devices from sysfs and joins them with the mount table into an Inventory.
 * Each whole device has its partitions read first, because a device that has any is not probed for
 * a file system itself. Entries without a usable device number are left out, and the scan goes on.
 */
#include "platform/linux/sysfs_scan.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/linux/filesystem_probe.h"
#include "platform/linux/sysfs_attributes.h"

namespace linuxplatform {

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty text, the same as an attribute with nothing in it.
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool readNumbers(const fs::path& dir, BlockNode& node) {
  const auto dev = parseDevNumber(readText(dir / "dev"));
  if (!dev) return false;
  node.major = dev->major;
  node.minor = dev->minor;
  return true;
}

}  // namespace

std::string devicePath(const std::string& name) { return "/dev/" + name; }

std::vector<BlockNode> readBlockNodes(const std::string& sysBlock, const FileSystemDetector& detector) {
  std::vector<BlockNode> nodes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(sysBlock, error)) {
    const fs::path dir = entry.path();
    BlockNode whole;
    whole.name = dir.filename().string();
    if (!readNumbers(dir, whole)) continue;
    whole.removable = parseFlag(readText(dir / "removable"));
    whole.hasBackingFile = !trimAttribute(readText(dir / "loop" / "backing_file")).empty();

    std::error_code inner;
    for (const auto& sub : fs::directory_iterator(dir, inner)) {
      std::error_code ignored;
      // Only a partition's directory has this attribute; it tells sda1 apart from other
      // subdirectories such as queue or holders.
      if (!fs::exists(sub.path() / "partition", ignored)) continue;
      BlockNode part;
      part.name = sub.path().filename().string();
      part.parent = whole.name;
      if (!readNumbers(sub.path(), part)) continue;
      // Partitions enter the list ahead of their disk, for instance sda1 before sda.
      nodes.push_back(std::move(part));
      whole.hasPartitions = true;
    }
    const auto size = parseUnsignedAttribute(readText(dir / "size"));
    const DeviceKind kind = classifyWholeDevice(whole.name, whole.hasBackingFile);
    // A missing or unreadable size counts as 0 and rules the probe out, as does an empty detector.
    if (!whole.hasPartitions && size.value_or(0) > 0 && kind != DeviceKind::Absent && detector) {
      whole.hasFileSystem = detector(whole.name);
    }
    nodes.push_back(std::move(whole));
  }
  return nodes;
}

Inventory scanInventory() {
  const auto nodes = readBlockNodes(
      "/sys/block", [](const std::string& name) { return probeFileSystem(devicePath(name)).has_value(); });
  return buildInventory(nodes, parseMountinfo(readText("/proc/self/mountinfo")));
}

}  // namespace linuxplatform
