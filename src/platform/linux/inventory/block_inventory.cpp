// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/block_inventory.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/shell.h"

namespace linuxplatform {

namespace {

// The cast matters: std::isdigit is undefined for a negative char.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// substr stops at the end of text, so a text shorter than the prefix just compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// prefix followed by at least one character all of which satisfy pred.
template <class Pred>
bool prefixThenAll(std::string_view name, std::string_view prefix, Pred pred) {
  // A bare prefix is refused here, because all_of is true for an empty range and "sd" would pass
  // as a disk.
  if (!startsWith(name, prefix) || name.size() == prefix.size()) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), pred);
}

bool isNvmeNamespace(std::string_view name) {
  // nvme<controller>n<namespace>
  if (!startsWith(name, "nvme")) return false;
  // The search starts behind "nvme", whose own first letter is an n. In "nvme0n1" it finds index
  // 5, and "nvme0" and "n1" both pass; "nvme0n1p1" fails on its p.
  const std::size_t n = name.find('n', 4);
  if (n == std::string_view::npos) return false;
  return prefixThenAll(name.substr(0, n), "nvme", isDigit) && prefixThenAll(name.substr(n), "n", isDigit);
}

std::string_view digitRun(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && isDigit(text[end])) ++end;
  return text.substr(from, end - from);
}

int driveTypeOf(DeviceKind kind, bool removable) {
  switch (kind) {
    case DeviceKind::Optical:
      return platform::kDriveCdrom;
    case DeviceKind::RamBacked:
      return platform::kDriveRamdisk;
    default:
      return removable ? platform::kDriveRemovable : platform::kDriveFixed;
  }
}

bool mountedFrom(const MountEntry& mount, const BlockNode& node) {
  if (mount.major == node.major && mount.minor == node.minor) return true;
  // Some file systems (btrfs) show an anonymous device number; their source still names the device.
  return mount.major == 0 && mount.source == "/dev/" + node.name;
}

}  // namespace

// A loop device without a backing file is Absent and stays out of the inventory. Unlisted names,
// such as dm-0, become Other: they can be volumes but are not listed as disks.
DeviceKind classifyWholeDevice(std::string_view name, bool hasBackingFile) {
  if (prefixThenAll(name, "loop", isDigit)) return hasBackingFile ? DeviceKind::Disk : DeviceKind::Absent;
  if (prefixThenAll(name, "sr", isDigit)) return DeviceKind::Optical;
  if (prefixThenAll(name, "ram", isDigit) || prefixThenAll(name, "zram", isDigit)) return DeviceKind::RamBacked;
  if (prefixThenAll(name, "sd", isLower) || prefixThenAll(name, "hd", isLower) || prefixThenAll(name, "vd", isLower) ||
      prefixThenAll(name, "xvd", isLower) || prefixThenAll(name, "mmcblk", isDigit) || isNvmeNamespace(name)) {
    return DeviceKind::Disk;
  }
  return DeviceKind::Other;
}

// Digit runs compare by value, so sda2 comes before sda10. This order decides which new device is
// named first.
bool kernelNameLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::string_view x = digitRun(a, i);
      std::string_view y = digitRun(b, j);
      i += x.size();
      j += y.size();
      while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
      while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
      // Without leading zeros the longer run is the larger number, so nothing is converted and no
      // length can overflow.
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // One name has run out: the one with less left comes first, as sda before sda1.
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  // Names that differ only in leading zeros still need a fixed order; only identical names may
  // count as equal.
  return a < b;
}

const DiskInfo* Inventory::diskByNumber(int number) const {
  for (const auto& disk : disks) {
    if (disk.number == number) return &disk;
  }
  return nullptr;
}

const VolumeInfo* Inventory::volumeByLetter(char letter) const {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const auto& volume : volumes) {
    if (volume.letter == upper) return &volume;
  }
  return nullptr;
}

// Finds only volumes that got a letter, as the others are dropped from the list. The pointer leads
// into the inventory and lasts no longer than it does.
const VolumeInfo* Inventory::volumeByName(std::string_view name) const {
  for (const auto& volume : volumes) {
    if (volume.name == name) return &volume;
  }
  return nullptr;
}

const DeviceIdentity* Inventory::deviceByName(std::string_view name) const {
  for (const auto& device : all) {
    if (device.kernelName == name) return &device;
  }
  return nullptr;
}

namespace {

// The result points into kept, and adding an entry may move it, so callers copy the name at once.
template <class Name>
const Name* keptFor(const std::vector<std::pair<DeviceIdentity, Name>>& kept, const DeviceIdentity& device) {
  for (const auto& [identity, name] : kept) {
    if (identity == device) return &name;
  }
  return nullptr;
}

// Drops what was kept for devices that are gone.
template <class Name>
void forgetAbsent(std::vector<std::pair<DeviceIdentity, Name>>& kept, const std::vector<DeviceIdentity>& present) {
  std::erase_if(
      kept, [&](const auto& entry) { return std::find(present.begin(), present.end(), entry.first) == present.end(); });
}

}  // namespace

// buildInventory asks this before assign runs, so a device that had a letter stays a volume even
// when its file system is no longer recognised.
bool NameKeeper::hadLetter(const DeviceIdentity& device) const { return keptFor(letters_, device) != nullptr; }

// Names of absent devices are freed first, then the kept ones are reserved, and only then do new
// devices get theirs.
void NameKeeper::assign(Inventory& inventory) {
  forgetAbsent(letters_, inventory.all);
  forgetAbsent(numbers_, inventory.all);

  // Kept names first, so that a new device cannot take one that is still in use.
  std::vector<bool> numberUsed;
  const auto markNumber = [&numberUsed](int number) {
    if (static_cast<std::size_t>(number) >= numberUsed.size()) numberUsed.resize(static_cast<std::size_t>(number) + 1);
    numberUsed[static_cast<std::size_t>(number)] = true;
  };
  for (const auto& [identity, number] : numbers_) markNumber(number);
  // Real disks take the low numbers before loop devices do: a machine with many loop devices
  // (snaps) would otherwise push its disks far down the list.
  std::vector<DiskInfo*> inOrder;
  // These pointers lead into inventory.disks, which must not be sorted or resized until the
  // numbers are given.
  for (auto& disk : inventory.disks) inOrder.push_back(&disk);
  // Stable, so each group keeps its kernel-name order: new loop0, sda and sdb get 2, 0 and 1.
  std::stable_partition(inOrder.begin(), inOrder.end(),
                        [](const DiskInfo* disk) { return disk->name.rfind("loop", 0) != 0; });
  for (DiskInfo* next : inOrder) {
    DiskInfo& disk = *next;
    if (const int* kept = keptFor(numbers_, disk.identity)) {
      disk.number = *kept;
      continue;
    }
    int number = 0;
    // Takes the lowest free number; with 0 and 2 in use that is 1. A number past the end of the
    // vector is free.
    while (static_cast<std::size_t>(number) < numberUsed.size() && numberUsed[static_cast<std::size_t>(number)]) {
      ++number;
    }
    disk.number = number;
    markNumber(number);
    numbers_.emplace_back(disk.identity, number);
  }

  bool letterUsed['Z' + 1] = {};
  for (const auto& [identity, letter] : letters_) letterUsed[static_cast<unsigned char>(letter)] = true;
  for (auto& volume : inventory.volumes) {
    // A kept letter wins over the root mark: a volume known as D stays D even if it is now mounted
    // on "/".
    if (const char* kept = keptFor(letters_, volume.identity)) {
      volume.letter = *kept;
      continue;
    }
    // Other volumes search from D upwards, so C stays free for the root volume even when there is
    // none.
    char letter = volume.letter == 'C' ? 'C' : 'D';  // the root volume arrives marked with C
    if (letter != 'C') {
      while (letter <= 'Z' && letterUsed[static_cast<unsigned char>(letter)]) ++letter;
    }
    // Either D to Z are all taken, or an earlier root volume still holds C. The range test must
    // come first, as the array ends at Z. Nothing is recorded, so the volume tries again at the
    // next scan.
    if (letter > 'Z' || letterUsed[static_cast<unsigned char>(letter)]) {
      volume.letter = 0;
      continue;
    }
    volume.letter = letter;
    letterUsed[static_cast<unsigned char>(letter)] = true;
    letters_.emplace_back(volume.identity, letter);
  }

  // Volumes left without a letter go, but their devices stay in inventory.all.
  std::erase_if(inventory.volumes, [](const VolumeInfo& volume) { return volume.letter == 0; });
  std::sort(inventory.volumes.begin(), inventory.volumes.end(),
            [](const VolumeInfo& a, const VolumeInfo& b) { return a.letter < b.letter; });
  std::sort(inventory.disks.begin(), inventory.disks.end(),
            [](const DiskInfo& a, const DiskInfo& b) { return a.number < b.number; });
  for (auto& volume : inventory.volumes) {
    for (const auto& disk : inventory.disks) {
      // Only now are the disk numbers final. A volume with no diskName, such as an optical one,
      // keeps its default number.
      if (!volume.diskName.empty() && disk.name == volume.diskName) volume.diskNumber = disk.number;
    }
  }
}

// The nodes are sorted, whole devices classified, the root found, and disks and volumes collected
// before the keeper names them. The maps point into nodes, so it must not change after the sort.
Inventory buildInventory(std::vector<BlockNode> nodes, const std::vector<MountEntry>& mounts, NameKeeper& keeper) {
  std::sort(nodes.begin(), nodes.end(),
            [](const BlockNode& a, const BlockNode& b) { return kernelNameLess(a.name, b.name); });

  Inventory inventory;
  std::map<std::string, const BlockNode*, std::less<>> wholeByName;
  std::map<std::string, DeviceKind, std::less<>> kindByName;
  for (const auto& node : nodes) {
    // Whole devices go first, because a partition takes its kind and removable flag from its
    // parent.
    if (!node.parent.empty()) continue;
    const DeviceKind kind = classifyWholeDevice(node.name, node.hasBackingFile);
    wholeByName[node.name] = &node;
    kindByName[node.name] = kind;
  }

  // The last mount on "/" is the one in effect.
  std::string rootName;
  for (const auto& mount : mounts) {
    if (mount.mountPoint != "/") continue;
    // A later mount on "/" cancels the earlier match even if it comes from no known device; then
    // no volume is marked C.
    rootName.clear();
    for (const auto& node : nodes) {
      if (mountedFrom(mount, node)) rootName = node.name;
    }
  }

  // Every device present, and the disks and volumes among them in kernel-name order.
  for (const auto& node : nodes) {
    const std::string& whole = node.parent.empty() ? node.name : node.parent;
    const auto kind = kindByName.find(whole);
    // A partition whose parent is unknown or Absent is left out too, and so the keeper forgets its
    // names.
    if (kind == kindByName.end() || kind->second == DeviceKind::Absent) continue;
    inventory.all.push_back(node.identity());
    if (node.parent.empty() && kind->second == DeviceKind::Disk) {
      // The 0 is a placeholder until the keeper assigns the number.
      inventory.disks.push_back({0, node.name, node.identity()});
    }
    // A partition always counts. A whole device counts when it carries a file system directly,
    // with no partitions, or when it had a letter before.
    const bool isVolume =
        !node.parent.empty() || (!node.hasPartitions && node.hasFileSystem) || keeper.hadLetter(node.identity());
    if (!isVolume) continue;
    VolumeInfo volume;
    volume.name = node.name;
    volume.identity = node.identity();
    volume.letter = node.name == rootName ? 'C' : 0;
    if (kind->second == DeviceKind::Disk) volume.diskName = whole;
    // The lookup cannot miss: both maps are filled together, and kindByName has just been found to
    // hold this name.
    volume.driveType = driveTypeOf(kind->second, wholeByName[whole]->removable);
    for (const auto& mount : mounts) {
      if (mountedFrom(mount, node)) volume.mountPoints.push_back(mount.mountPoint);
    }
    inventory.volumes.push_back(std::move(volume));
  }

  keeper.assign(inventory);
  return inventory;
}

// With a fresh keeper nothing is remembered between calls, so a device's names may change when
// others come or go.
Inventory buildInventory(std::vector<BlockNode> nodes, const std::vector<MountEntry>& mounts) {
  NameKeeper first;
  return buildInventory(std::move(nodes), mounts, first);
}

}  // namespace linuxplatform
