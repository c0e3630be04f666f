#include "platform/linux/device_naming.h"

namespace linuxplatform {

Inventory DeviceNaming::current() {
  // Scans are served one at a time: an older scan applied after a newer one would free the
  // names of devices that are still there.
  const std::lock_guard<std::mutex> guard(mutex_);
  BlockFacts facts = facts_();
  return buildInventory(std::move(facts.nodes), facts.mounts, keeper_);
}

}  // namespace linuxplatform
