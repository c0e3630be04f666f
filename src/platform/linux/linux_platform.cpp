#include "platform/linux/linux_platform.h"

#include "platform/linux/fd_handle.h"
#include "platform/linux/sysfs_scan.h"

namespace linuxplatform {

LinuxPlatform::LinuxPlatform() : resolver_(scanInventory, openPath), devices_(resolver_) {}

}  // namespace linuxplatform
