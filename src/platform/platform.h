// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the logic stands on, handed to the main window at construction.
#include "platform/device_io.h"
#include "platform/hashing.h"
#include "platform/power.h"
#include "platform/recording.h"
#include "platform/shell.h"

namespace platform {

struct Platform {
  DeviceIo& devices;
  Shell& shell;
  Power& power;
  RecordingService& recording;
  Hashing& hashing;
};

}  // namespace platform
