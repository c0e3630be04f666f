// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every port's test double in one place, with the application object the logic needs.
#include "platform/fake/fake_devices.h"
#include "platform/fake/fake_dialogs.h"
#include "platform/fake/fake_done_signal.h"
#include "platform/fake/fake_power.h"
#include "platform/fake/fake_recording.h"
#include "platform/fake/fake_shell.h"
#include "platform/fake/fake_stay_awake.h"
#include "platform/linux/openssl_sha256.h"
#include "platform/platform.h"
#include "platform/vcl/forms.h"

namespace fake {

// Owns the doubles and installs an application object on them for its lifetime. The test thread
// is the main thread; it pumps the queue with pump() or waitUntil().
class FakePlatform {
 public:
  FakePlatform() : application(dialogs, nullptr) {
    vcl::Application = &application;
    recording.files = &devices;
  }
  ~FakePlatform() { vcl::Application = nullptr; }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  platform::Platform ports() { return {devices, shell, power, recording, hashing, &stayAwake, &doneSignal}; }
  void pump() { application.ProcessMessages(); }

  FakeDeviceIo devices;
  FakeShell shell;
  FakePower power;
  FakeRecordingService recording;
  linuxplatform::OpenSslHashing hashing;  // the host's SHA-256: what the fake writes checks with sha256sum
  FakeStayAwake stayAwake;
  FakeDoneSignal doneSignal;
  FakeDialogs dialogs;
  vcl::TApplication application;
};

}  // namespace fake
