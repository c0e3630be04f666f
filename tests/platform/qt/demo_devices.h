// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plausible machine on the fake platform: volumes, disks, an optical drive with a disc and a
// recorder with a blank DVD, for looking at the real window without touching real devices.
#include "platform/fake/fake_platform.h"

namespace testsupport {

void addDemoDevices(fake::FakePlatform& platform);

}  // namespace testsupport
