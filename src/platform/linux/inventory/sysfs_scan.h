// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the block devices from sysfs and the mount table, and builds the inventory.
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/inventory/block_inventory.h"

namespace linuxplatform {

// Whether the whole device at /dev/<name> carries a file system.
using FileSystemDetector = std::function<bool(const std::string& name)>;

// The block devices under sysBlock (normally /sys/block), partitions included. Whole devices
// without partitions and with a non-zero size are asked detector whether they hold a file system.
std::vector<BlockNode> readBlockNodes(const std::string& sysBlock, const FileSystemDetector& detector);

struct BlockFacts {
  std::vector<BlockNode> nodes;
  std::vector<MountEntry> mounts;
};

// The machine's devices now: /sys/block, /proc/self/mountinfo and libblkid.
BlockFacts readBlockFacts();

// The machine's devices named as a first listing would name them (kernel-name order). The
// program names them through its DeviceNaming, which keeps names from one listing to the next.
Inventory scanInventory();

// The whole text of a small kernel file (an attribute, the mount table); empty when unreadable.
std::string readKernelFile(const std::string& path);

// /dev/<name>
std::string devicePath(const std::string& name);

// What tells a medium apart where the kernel has no diskseq: for the whole device at wholeDir (a
// /sys/block entry), its serial or WWN (a loop device: its backing file and offset) and its size;
// for a partition at partitionDir, also its number's start and size. Empty with a diskseq.
std::string mediumFingerprint(const std::string& wholeDir, const std::string& partitionDir = {});

}  // namespace linuxplatform
