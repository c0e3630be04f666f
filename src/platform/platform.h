// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the logic stands on, handed to the main window at construction.
#include "platform/device_io.h"
#include "platform/done_signal.h"
#include "platform/hashing.h"
#include "platform/power.h"
#include "platform/recording.h"
#include "platform/shell.h"
#include "platform/stay_awake.h"

namespace platform {

struct Platform {
  DeviceIo& devices;
  Shell& shell;
  Power& power;
  RecordingService& recording;
  Hashing& hashing;
  // Where a platform offers none, the machine may sleep during a job and its end is not signalled.
  StayAwake* stayAwake = nullptr;
  DoneSignal* doneSignal = nullptr;
};

}  // namespace platform
