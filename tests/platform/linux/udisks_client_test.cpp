// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/access/udisks_client.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/device_io.h"

namespace {

using linuxplatform::errnoOfUdisksError;

// What the window shows for a refusal comes from these: a busy volume must keep the system's
// "Device or resource busy", a refused password must not read as a missing device.
TEST(UdisksErrors, NamesAndQuotedSystemTextsGiveTheirErrno) {
  struct Case {
    const char* name;
    const char* message;
    platform::ErrorCode expected;
  };
  const Case cases[] = {
      {"org.freedesktop.UDisks2.Error.DeviceBusy", "Error unmounting /dev/loop3p1: target is busy", EBUSY},
      {"org.freedesktop.UDisks2.Error.NotAuthorized", "Not authorized to perform operation",
       platform::kErrorNotAuthorized},
      {"org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", "Not authorized to perform operation",
       platform::kErrorNotAuthorized},
      {"org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", "Dismissed", platform::kErrorNotAuthorized},
      {"org.freedesktop.UDisks2.Error.Failed", "Error opening device /dev/loop3: Device or resource busy", EBUSY},
      {"org.freedesktop.UDisks2.Error.Failed", "Error opening device /dev/sr0: No medium found", ENOMEDIUM},
      // The longest text quoted wins over one it contains ("No such device" in "No such device or
      // address").
      {"org.freedesktop.UDisks2.Error.Failed", "Error opening /dev/sdz: No such device or address", ENXIO},
      {"org.freedesktop.UDisks2.Error.Failed", "something else went wrong", EIO},
      {"org.freedesktop.DBus.Error.ServiceUnknown", "The name is not activatable", EHOSTUNREACH},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errnoOfUdisksError(c.name, c.message), c.expected) << c.name << ": " << c.message;
  }
}

}  // namespace
