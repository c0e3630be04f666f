// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of the machine's devices for the program's life: one NameKeeper behind everything
// that turns a name into a device (the shell's letters, the resolver's opens), so that a letter
// or disk number means the same device wherever it is used.
#include <functional>
#include <mutex>
#include <optional>

#include "platform/linux/inventory/block_inventory.h"
#include "platform/linux/inventory/sysfs_scan.h"

namespace linuxplatform {

class DeviceNaming {
 public:
  using FactsSource = std::function<BlockFacts()>;

  explicit DeviceNaming(FactsSource facts = readBlockFacts) : facts_(std::move(facts)) {}
  DeviceNaming(const DeviceNaming&) = delete;
  DeviceNaming& operator=(const DeviceNaming&) = delete;

  // The devices now, under the names they have kept.
  Inventory current();
  // The same, kept as the listing's look: a listing's later questions are answered from it.
  Inventory listing();
  // What the last listing saw; a new look when there was none.
  Inventory lastListing();
  // How often the machine was looked at.
  [[nodiscard]] unsigned looks();

 private:
  Inventory look();  // with mutex_ held

  FactsSource facts_;
  std::mutex mutex_;
  NameKeeper keeper_;
  std::optional<Inventory> listing_;
  unsigned looks_ = 0;
};

}  // namespace linuxplatform
