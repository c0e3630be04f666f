// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real Linux platform in one object, for the program's entry: devices by the sysfs inventory,
// the shell, logind power-off and inhibitor locks, the recording service on libburn and desktop
// notifications. The shell and the device port share one DeviceNaming, so a letter means the
// same device in both. Devices are opened and unmounted as access says: by the program itself as
// root, through udisks2 as the user.
#include "platform/linux/access/device_access.h"
#include "platform/linux/blockio/linux_device_io.h"
#include "platform/linux/naming/name_registry.h"
#include "platform/linux/naming/sysfs_resolver.h"
#include "platform/linux/openssl_sha256.h"
#include "platform/linux/recording/libburn_recording_service.h"
#include "platform/linux/session/desktop_notifier.h"
#include "platform/linux/session/linux_power.h"
#include "platform/linux/session/linux_shell.h"
#include "platform/linux/session/logind_stay_awake.h"
#include "platform/platform.h"

namespace linuxplatform {

class LinuxPlatform {
 public:
  explicit LinuxPlatform(DeviceAccess access);
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  // The ports, valid for as long as this object lives.
  platform::Platform ports() { return {devices_, shell_, power_, recording_, hashing_, &stayAwake_, &notifier_}; }
  // The names the listings gave the devices, for a program that also takes device paths.
  DeviceNaming& naming() { return naming_; }

 private:
  DeviceNaming naming_;
  SysfsDeviceResolver resolver_;
  LinuxDeviceIo devices_;
  LinuxShell shell_;
  LinuxPower power_;
  LibburnRecordingService recording_;
  OpenSslHashing hashing_;
  LogindStayAwake stayAwake_;
  DesktopNotifier notifier_;
};

}  // namespace linuxplatform
