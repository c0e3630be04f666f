// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/naming/name_registry.h"

namespace linuxplatform {

// Looks are served one at a time: an older look applied after a newer one would free the names of
// devices that are still there.
Inventory DeviceNaming::look() {
  ++looks_;
  BlockFacts facts = facts_();
  return buildInventory(std::move(facts.nodes), facts.mounts, keeper_);
}

Inventory DeviceNaming::current() {
  const std::lock_guard<std::mutex> guard(mutex_);
  return look();
}

Inventory DeviceNaming::listing() {
  const std::lock_guard<std::mutex> guard(mutex_);
  listing_ = look();
  return *listing_;
}

Inventory DeviceNaming::lastListing() {
  const std::lock_guard<std::mutex> guard(mutex_);
  if (!listing_) listing_ = look();
  return *listing_;
}

unsigned DeviceNaming::looks() {
  const std::lock_guard<std::mutex> guard(mutex_);
  return looks_;
}

}  // namespace linuxplatform
