#include "platform/linux/linux_platform.h"

#include "platform/linux/fd_handle.h"

namespace linuxplatform {

LinuxPlatform::LinuxPlatform()
    : resolver_([this]() { return naming_.current(); }, openPath),
      devices_(resolver_),
      shell_([this]() { return naming_.current(); }) {}

}  // namespace linuxplatform
