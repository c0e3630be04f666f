// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/sysfs_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/linux/inventory/filesystem_probe.h"
#include "platform/linux/inventory/sysfs_attributes.h"

namespace linuxplatform {

namespace fs = std::filesystem;

// Reads until the end instead of asking for the size first, as files in /proc and /sys do not
// report their true length. An error partway returns what was read so far; a read cut short by a
// signal is tried again.
std::string readKernelFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return text;
}

namespace {

std::string readText(const fs::path& path) { return readKernelFile(path.string()); }

bool readNumbers(const fs::path& dir, BlockNode& node) {
  const auto dev = parseDevNumber(readText(dir / "dev"));
  if (!dev) return false;
  node.major = dev->major;
  node.minor = dev->minor;
  return true;
}

}  // namespace

std::string devicePath(const std::string& name) { return "/dev/" + name; }

std::string mediumFingerprint(const std::string& wholeDir, const std::string& partitionDir) {
  const fs::path whole(wholeDir);
  // A missing or unreadable diskseq counts as 0, the same as none, and only then is a fingerprint
  // made.
  if (parseUnsignedAttribute(readText(whole / "diskseq")).value_or(0) != 0) return {};
  std::string serial;
  // The first attribute with a text wins. A loop device without a serial or WWN gets as far as its
  // backing file.
  for (const char* attribute : {"wwid", "device/wwid", "device/serial", "serial", "loop/backing_file"}) {
    serial = std::string(trimAttribute(readText(whole / attribute)));
    if (!serial.empty()) break;
  }
  // The bars keep each value in its place even when one is empty. A disk with serial S1 and size
  // 1000 gives "S1||1000", and its partition at 2048 with size 500 gives "S1||1000|2048|500".
  std::string text = serial + "|" + std::string(trimAttribute(readText(whole / "loop" / "offset"))) + "|" +
                     std::string(trimAttribute(readText(whole / "size")));
  if (!partitionDir.empty()) {
    const fs::path part(partitionDir);
    text += "|" + std::string(trimAttribute(readText(part / "start"))) + "|" +
            std::string(trimAttribute(readText(part / "size")));
  }
  return text;
}

std::vector<BlockNode> readBlockNodes(const std::string& sysBlock, const FileSystemDetector& detector) {
  std::vector<BlockNode> nodes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(sysBlock, error)) {
    const fs::path& dir = entry.path();
    BlockNode whole;
    whole.name = dir.filename().string();
    // An entry without a readable device number is left out together with its partitions.
    if (!readNumbers(dir, whole)) continue;
    whole.removable = parseFlag(readText(dir / "removable"));
    whole.diskseq = parseUnsignedAttribute(readText(dir / "diskseq")).value_or(0);
    whole.hasBackingFile = !trimAttribute(readText(dir / "loop" / "backing_file")).empty();
    whole.fingerprint = mediumFingerprint(dir.string());

    std::error_code inner;
    for (const auto& sub : fs::directory_iterator(dir, inner)) {
      std::error_code ignored;
      // The disk's folder also holds folders such as queue and holders; only a partition's has
      // this attribute.
      if (!fs::exists(sub.path() / "partition", ignored)) continue;
      BlockNode part;
      part.name = sub.path().filename().string();
      part.parent = whole.name;
      if (!readNumbers(sub.path(), part)) continue;
      // Taken from the whole device, so a new medium changes the identity of its partitions as
      // well.
      part.diskseq = whole.diskseq;
      part.fingerprint = mediumFingerprint(dir.string(), sub.path().string());
      part.partition = static_cast<unsigned>(parseUnsignedAttribute(readText(sub.path() / "partition")).value_or(0));
      // Partitions enter the list before their whole device, which is added after this loop once
      // its flags are known.
      nodes.push_back(std::move(part));
      whole.hasPartitions = true;
    }
    const auto size = parseUnsignedAttribute(readText(dir / "size"));
    const DeviceKind kind = classifyWholeDevice(whole.name, whole.hasBackingFile);
    // Probing means opening the device, so it is done only where the answer can count: not with
    // partitions, not at size 0 (a reader without a medium), not for a loop device with nothing
    // attached. Without a detector the flag stays false.
    if (!whole.hasPartitions && size.value_or(0) > 0 && kind != DeviceKind::Absent && detector) {
      whole.hasFileSystem = detector(whole.name);
    }
    nodes.push_back(std::move(whole));
  }
  return nodes;
}

BlockFacts readBlockFacts() {
  return {readBlockNodes("/sys/block",
                         [](const std::string& name) { return probeFileSystem(devicePath(name)).has_value(); }),
          parseMountinfo(readText("/proc/self/mountinfo"))};
}

// No NameKeeper is passed, so two calls may name the same device differently once others have come
// or gone.
Inventory scanInventory() {
  BlockFacts facts = readBlockFacts();
  return buildInventory(std::move(facts.nodes), facts.mounts);
}

}  // namespace linuxplatform
