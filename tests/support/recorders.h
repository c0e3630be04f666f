// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recorders for the fake recording service, described the way the tests need them.
#include <cstdint>
#include <string>

#include "platform/fake/fake_recording.h"

namespace testsupport {

// A supported recorder with a medium of total sectors, free of them free.
inline fake::FakeRecorder recorder(std::string id, std::string mountPath, std::string vendor, std::string product,
                                   std::int32_t total, std::int32_t free) {
  fake::FakeRecorder r;
  r.uniqueId = std::move(id);
  r.mountPath = std::move(mountPath);
  r.vendorId = std::move(vendor);
  r.productId = std::move(product);
  r.totalSectors = total;
  r.freeSectors = free;
  return r;
}

}  // namespace testsupport
