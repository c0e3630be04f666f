// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/system_use.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/device_io.h"
#include "platform/linux/inventory/configured_mounts.h"
#include "platform/linux/inventory/sysfs_attributes.h"
#include "platform/linux/inventory/sysfs_scan.h"

namespace linuxplatform {

namespace {

namespace fs = std::filesystem;

// Stacks are a few levels deep (partition, crypt, LVM); a longer chain is a loop in a test's tree.
constexpr int kMaxDepth = 16;

// File systems that lie on no block device of this machine.
bool onNoBlockDevice(const MountEntry& mount) {
  static const std::set<std::string> kinds = {"tmpfs",    "ramfs",    "overlay", "proc", "sysfs",
                                              "devtmpfs", "nfs",      "nfs4",    "cifs", "smb3",
                                              "9p",       "virtiofs", "autofs",  "fuse", "squashfs"};
  // The dot matters: fuse.sshfs matches, but fuseblk does not, since that type does lie on a block
  // device.
  return kinds.count(mount.fsType) != 0 || mount.fsType.rfind("fuse.", 0) == 0;
}

// The pointer leads into the tree's own map and is valid only while the tree is.
const BlockTree::Device* deviceOf(const BlockTree& tree, const std::string& name) {
  const auto found = tree.devices.find(name);
  return found == tree.devices.end() ? nullptr : &found->second;
}

std::string nameByNumber(const BlockTree& tree, unsigned major, unsigned minor) {
  if (major == 0) return {};  // an anonymous device (btrfs, overlay): the source names the device
  for (const auto& [name, device] : tree.devices) {
    if (device.major == major && device.minor == minor) return name;
  }
  return {};
}

// A plain /dev/sda1 is answered from the tree alone. Other paths, such as a link below
// /dev/mapper, go to resolvePath, which a tree may leave unset; the name is then empty.
std::string nameOfPath(const BlockTree& tree, const std::string& path) {
  if (path.rfind("/dev/", 0) == 0 && tree.devices.count(path.substr(5)) != 0) return path.substr(5);
  return tree.resolvePath ? tree.resolvePath(path) : std::string();
}

// The kernel names a mount lies on; empty when it names none the tree knows.
std::vector<std::string> devicesOfMount(const BlockTree& tree, const MountEntry& mount) {
  std::vector<std::string> names;
  if (std::string byNumber = nameByNumber(tree, mount.major, mount.minor); !byNumber.empty()) {
    names.push_back(byNumber);
  }
  // bcachefs names all its members in its source: /dev/sda1:/dev/sdb1.
  std::istringstream sources(mount.source);
  std::string source;
  while (std::getline(sources, source, ':')) {
    if (std::string named = nameOfPath(tree, source); !named.empty()) names.push_back(named);
  }
  // A multi-device file system shows one member; all of them carry it.
  const std::vector<std::string> shown = names;
  for (const auto& members : tree.fileSystemMembers) {
    // Matched against the copy, so only sets with a member the mount itself names are added, not
    // sets reached through members added here. With sda2 shown and the set sda2, sdb2, names ends
    // as sda2, sda2, sdb2; callers have to allow for such repeats.
    const bool ours = std::any_of(shown.begin(), shown.end(), [&](const std::string& name) {
      return std::find(members.begin(), members.end(), name) != members.end();
    });
    if (ours) names.insert(names.end(), members.begin(), members.end());
  }
  return names;
}

// Every device the running system stands on directly, each with the mount point (or swap space)
// that puts it there; unknown set when one cannot be named.
std::map<std::string, std::string> systemDevices(const BlockTree& tree, bool& unknown) {
  std::map<std::string, std::string> names;
  // emplace keeps the first entry for a name, so a device that is both swap and mounted is
  // reported as swap space, and otherwise the earliest mount gives the reason.
  for (const std::string& swap : tree.swaps) names.emplace(swap, "swap space");
  unknown = tree.swapUnplaced;
  for (const MountEntry& mount : tree.mounts) {
    // Mounts without a block device are left out before their devices are looked up; a /home on
    // nfs would otherwise make the whole answer unknown.
    if (!isSystemMountPoint(mount.mountPoint, tree.configuredMounts) || onNoBlockDevice(mount)) continue;
    const std::vector<std::string> devices = devicesOfMount(tree, mount);
    if (devices.empty()) unknown = true;
    for (const std::string& device : devices) names.emplace(device, mount.mountPoint);
  }
  return names;
}

// Climbs from a device to the devices stacked on it. If sda2 is held by dm-0 and dm-0 is mounted
// on "/", the call for sda2 finds dm-0 in system and returns kErrorSystemDisk with about set to
// "/". Held by devices that carry nothing of the system, it is kErrorVolumeInUse; without holders,
// kSuccess.
platform::Status use(const std::string& name, const BlockTree& tree, const std::map<std::string, std::string>& system,
                     int depth, std::string& about) {
  // Ending the climb here hides no holder: the level below still returns kErrorVolumeInUse.
  if (depth > kMaxDepth) return platform::kSuccess;
  if (const auto found = system.find(name); found != system.end()) {
    about = found->second;
    return platform::kErrorSystemDisk;
  }
  const BlockTree::Device* device = deviceOf(tree, name);
  if (device == nullptr || device->holders.empty()) return platform::kSuccess;
  for (const std::string& holder : device->holders) {
    // Only a system disk passes down from a holder. Its other results make no difference, because
    // being held at all already means in use.
    if (use(holder, tree, system, depth + 1, about) == platform::kErrorSystemDisk) return platform::kErrorSystemDisk;
  }
  return platform::kErrorVolumeInUse;
}

// A folder that is missing or cannot be opened gives an empty list, which callers take as no
// entries.
std::vector<std::string> entryNames(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) names.push_back(entry.path().filename().string());
  return names;
}

std::string resolveDevicePath(const std::string& path) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  // After links are followed the file must lie directly in /dev, as only there is its file name
  // taken for the kernel name. A swap file such as /swapfile ends here with an empty name.
  if (error || real.parent_path() != "/dev") return {};
  struct stat info {};
  if (::stat(real.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return {};
  return real.filename().string();
}

// The mount a path lies in: the one with the longest mount point that holds it, the last mounted
// where several share it.
const MountEntry* mountHolding(const std::vector<MountEntry>& mounts, const std::string& path) {
  const MountEntry* best = nullptr;
  for (const MountEntry& mount : mounts) {
    const std::string& point = mount.mountPoint;
    // The added slash keeps /var from holding /variable. The root is tested apart, since "//"
    // would match no path.
    const bool holds = point == "/" || path == point || path.rfind(point + "/", 0) == 0;
    // With >= a later mount on the same point replaces the earlier one, which it covers. For
    // /var/swapfile, "/" is taken first and then /var.
    if (holds && (best == nullptr || point.size() >= best->mountPoint.size())) best = &mount;
  }
  return best;
}

// /proc/swaps: a header line, then the swapped-to path first on each line, escaped as in
// mountinfo. A partition is itself the device; a swap file's device is its file system's.
void addSwaps(BlockTree& tree) {
  std::istringstream lines(readKernelFile("/proc/swaps"));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    // Cut at the first blank before unescaping, so an escaped space in the path does not end it
    // early.
    const std::string path = unescapeMountField(line.substr(0, line.find_first_of(" \t")));
    if (path.empty()) continue;
    if (std::string device = resolveDevicePath(path); !device.empty()) {
      tree.swaps.push_back(device);
      continue;
    }
    const MountEntry* mount = mountHolding(tree.mounts, path);
    std::vector<std::string> devices = mount != nullptr ? devicesOfMount(tree, *mount) : std::vector<std::string>{};
    // A swap space that cannot be placed could be on any disk, so it makes the result unknown for
    // every device not already found to be a system disk.
    if (devices.empty()) tree.swapUnplaced = true;
    tree.swaps.insert(tree.swaps.end(), devices.begin(), devices.end());
  }
}

}  // namespace

bool isSystemMountPoint(const std::string& mountPoint, const std::set<std::string>& configured) {
  static const char* const kSystemFolders[] = {"/",    "/boot", "/efi",  "/home", "/usr", "/var",
                                               "/opt", "/srv",  "/root", "/etc",  "/nix", "/gnu"};
  // Both tests compare the whole path. /boot/efi or /var/lib/data counts only when it is
  // configured, not because it lies below a system folder.
  if (configured.count(mountPoint) != 0) return true;
  return std::any_of(std::begin(kSystemFolders), std::end(kSystemFolders),
                     [&](const char* folder) { return mountPoint == folder; });
}

// Results rank from strongest to weakest: system disk, system unknown, in use, success. A whole
// disk takes the strongest result among itself and its partitions.
platform::Status systemUse(const std::string& kernelName, const BlockTree& tree, std::string* about) {
  bool unknown = false;
  const std::map<std::string, std::string> system = systemDevices(tree, unknown);
  std::string found;
  platform::Status worst = use(kernelName, tree, system, 0, found);
  if (worst != platform::kErrorSystemDisk) {
    if (const BlockTree::Device* disk = deviceOf(tree, kernelName)) {
      for (const std::string& partition : disk->partitions) {
        // Starts at depth 1, one level above the disk. The loop ends at the first system
        // partition, so found holds that partition's reason.
        const platform::Status status = use(partition, tree, system, 1, found);
        if (status == platform::kErrorSystemDisk) {
          worst = status;
          break;
        }
        // A free partition after a busy one does not lower the result: in use stays.
        if (status != platform::kSuccess) worst = status;
      }
    }
  }
  if (worst == platform::kErrorSystemDisk) {
    // The caller's text is written only for a system disk; with other results it keeps what it
    // had.
    if (about != nullptr) *about = found;
    return worst;
  }
  // Comes before in use and success: while some system mount or swap has no known device, this one
  // cannot be ruled out.
  if (unknown) return platform::kErrorSystemUnknown;
  return worst;
}

// Looks at the named device alone. A disk whose partition is mounted is not itself mounted here,
// which is why outsideHolders asks for each partition separately.
bool mountedHere(const std::string& kernelName, const BlockTree& tree) {
  return std::any_of(tree.mounts.begin(), tree.mounts.end(), [&](const MountEntry& mount) {
    const std::vector<std::string> devices = devicesOfMount(tree, mount);
    return std::find(devices.begin(), devices.end(), kernelName) != devices.end();
  });
}

// Unlike mountedHere, this takes in a disk's partitions. The points come in mount order, and one
// used by several mounts appears once for each.
std::vector<std::string> mountPointsHere(const std::string& kernelName, const BlockTree& tree) {
  std::vector<std::string> names{kernelName};
  if (const BlockTree::Device* disk = deviceOf(tree, kernelName)) {
    names.insert(names.end(), disk->partitions.begin(), disk->partitions.end());
  }
  std::vector<std::string> points;
  for (const MountEntry& mount : tree.mounts) {
    const std::vector<std::string> devices = devicesOfMount(tree, mount);
    const bool ours = std::any_of(devices.begin(), devices.end(), [&](const std::string& device) {
      return std::find(names.begin(), names.end(), device) != names.end();
    });
    if (ours) points.push_back(mount.mountPoint);
  }
  return points;
}

platform::Status outsideHolders(const std::string& kernelName, const BlockTree& tree, const ClaimProbe& claimed,
                                const DeviceTest& ours) {
  // Held whole by this process: nobody else can hold it or any part of it.
  if (ours(kernelName)) return platform::kSuccess;
  std::vector<std::string> parts;
  if (const BlockTree::Device* disk = deviceOf(tree, kernelName)) parts = disk->partitions;
  bool partTaken = false;  // a partition mounted here or held by us claims the disk through it
  for (const std::string& part : parts) {
    if (mountedHere(part, tree) || ours(part)) {
      partTaken = true;
      continue;  // its unmount comes first; the hold afterwards decides
    }
    // The first partition held from outside ends the search, and its status is returned unchanged.
    if (const platform::Status held = claimed(part); !held.ok()) return held;
  }
  // Probing the whole disk now would fail because of our own mount or hold. With sdb1 mounted here
  // and sdb2 free, sdb2 is probed but sdb is not.
  if (partTaken || mountedHere(kernelName, tree)) return platform::kSuccess;
  return claimed(kernelName);
}

BlockTree currentBlockTree() {
  BlockTree tree;
  const fs::path root = "/sys/class/block";
  for (const std::string& name : entryNames(root)) {
    // The entry is made before its number is read, so a device without a readable number can still
    // be found by name.
    BlockTree::Device& device = tree.devices[name];
    if (const auto number = parseDevNumber(readKernelFile((root / name / "dev").string()))) {
      device.major = number->major;
      device.minor = number->minor;
    }
    device.holders = entryNames(root / name / "holders");
  }
  // A second pass, because a partition may be listed before its disk and the disk must already be
  // in the map.
  for (const auto& [name, device] : tree.devices) {
    std::error_code error;
    if (!fs::exists(root / name / "partition", error)) continue;
    // Entries in /sys/class/block are links; the real folder of sda1 lies inside that of sda, so
    // the parent folder's name is the disk's.
    const fs::path real = fs::canonical(root / name, error);
    if (error) continue;
    const auto parent = tree.devices.find(real.parent_path().filename().string());
    if (parent != tree.devices.end()) parent->second.partitions.push_back(name);
  }
  for (const std::string& uuid : entryNames("/sys/fs/btrfs")) {
    std::vector<std::string> members = entryNames(fs::path("/sys/fs/btrfs") / uuid / "devices");
    // Entries without a devices folder, such as features, come back empty and are not file
    // systems.
    if (!members.empty()) tree.fileSystemMembers.push_back(std::move(members));
  }
  tree.resolvePath = resolveDevicePath;
  tree.mounts = parseMountinfo(readKernelFile("/proc/self/mountinfo"));
  tree.configuredMounts = configuredMountPointsNow();
  // Has to come last: placing a swap file needs the mounts, the devices, the member sets and
  // resolvePath filled in above.
  addSwaps(tree);
  return tree;
}

platform::Status systemUseNow(const std::string& kernelName) { return systemUse(kernelName, currentBlockTree()); }

// On a block device O_EXCL without O_CREAT asks the kernel for an exclusive claim, which fails
// while a mount or another exclusive opener has it. The claim ends with the close, so the answer
// holds only for that moment.
platform::Status exclusiveOpenNow(const std::string& kernelName) {
  const std::string path = "/dev/" + kernelName;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_EXCL | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // The errno value is passed on as the code, which claimedNow relies on to tell a refused
  // permission from a claim.
  if (fd < 0) return static_cast<platform::ErrorCode>(errno);
  ::close(fd);
  return platform::kSuccess;
}

platform::Status claimedNow(const std::string& kernelName) {
  const platform::Status opened = exclusiveOpenNow(kernelName);
  if (opened.ok()) return platform::kSuccess;
  // For an ordinary user a refused open says nothing about a claim, so it is not reported as one.
  // For root, and for other errors, a failed open counts as in use.
  if ((opened.code == EACCES || opened.code == EPERM) && ::geteuid() != 0) return platform::kSuccess;
  return platform::kErrorVolumeInUse;
}

}  // namespace linuxplatform
