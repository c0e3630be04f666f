// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shell port on Linux: volumes by letter from the device inventory, labels by libblkid, free
// space by statvfs, drive types from sysfs, links by xdg-open.
#include <functional>
#include <optional>
#include <string>

#include "platform/linux/inventory/block_inventory.h"
#include "platform/linux/inventory/filesystem_probe.h"
#include "platform/shell.h"

namespace linuxplatform {

using InventorySource = std::function<Inventory()>;
using FileSystemProber = std::function<std::optional<FileSystemFacts>(const std::string& devPath)>;
using LinkOpener = std::function<bool(const std::string& address)>;

// "DATA (sdb1)": the file-system label, then the device's name so a Linux user knows the row.
std::string volumeLabelText(const std::string& label, const std::string& deviceName);

// The letter of a drive root such as "D:\" or "D:", or nothing for any other path.
std::optional<char> letterOfRoot(const std::string& path);

// Opens the address in the desktop's browser with xdg-open, as the desktop user when we run as
// root on their behalf, so the browser never runs as root.
bool openInBrowser(const std::string& address);

class LinuxShell : public platform::Shell {
 public:
  // inventory: the devices under the names the device port uses too (see DeviceNaming).
  explicit LinuxShell(InventorySource inventory, FileSystemProber prober = probeFileSystem,
                      LinkOpener opener = openInBrowser);

  // One inventory for every row; labels by libblkid, free space of the first mount point.
  std::vector<platform::VolumeRow> volumes() override;
  // A letter root: the volume's first mount point (a volume that is not mounted has none).
  // Any other path: its own file system, found from the nearest folder that exists.
  platform::Result<std::uint64_t> freeBytes(const std::string& path) override;
  std::string volumeRootOf(const std::string& path) override { return path; }
  std::uint64_t largestFile(const std::string& root) override;
  void openLink(const std::string& address) override { opener_(address); }

 private:
  platform::Result<std::string> labelOf(const VolumeInfo& volume);

  InventorySource inventory_;
  FileSystemProber prober_;
  LinkOpener opener_;
};

}  // namespace linuxplatform
