// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which block device an open file descriptor reaches, asked of the descriptor itself: a name
// checked before the open could meet another device by the time the open happens.
#include <optional>

#include "platform/linux/inventory/block_inventory.h"

namespace linuxplatform {

// The identity of the block device open on fd; nothing for anything else (a file, a closed fd).
std::optional<DeviceIdentity> identityOfOpenDevice(int fd);

}  // namespace linuxplatform
