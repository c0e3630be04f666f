// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files and devices opened by their path, as a job's transfers want them: streamed for a copy,
// plain for a listing's look, past the caches for a read-back.
#include <memory>
#include <string>

#include "platform/device_io.h"
#include "platform/linux/blockio/fd_handle.h"

namespace linuxplatform {

// Opens path with the access of mode (read for the reading modes, read and write otherwise).
platform::Result<platform::BlockHandlePtr> openPath(const std::string& path, platform::OpenMode mode);

// The handle a copy uses for a descriptor opened in mode: streamed, except for a listing's look
// (a sector or two), a read-back without direct I/O, and an optical drive, which is read only as
// far as the copy asks (past a disc's data, reads can retry for minutes before they fail).
platform::BlockHandlePtr forTransfers(std::unique_ptr<FdHandle> plain, platform::OpenMode mode);

}  // namespace linuxplatform
