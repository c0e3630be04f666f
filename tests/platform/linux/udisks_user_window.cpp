// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the real Linux platform as the program builds it for a user whom udisks2
// answers (devices opened and volumes unmounted through it), with scripted dialogs and a power
// double, run by the udisks2 tests as their unprivileged user. One job:
//   save KERNELNAME FILE         page 0: the disk row of /dev/KERNELNAME saved to FILE.dskraw
//   restore IMAGE KERNELNAME     page 1: IMAGE restored onto the volume (or else the disk) KERNELNAME
// A last argument "verify" ticks Verify before Start. Only KERNELNAME and its partitions may be opened for writing: any
// other device is refused here, before udisks2 is asked. Every message box is printed as "BOX: text" on standard
// output. Exit status: 0 once the job ran to its end, 2 when the device's row or the page's Start was not there, 3 when
// udisks2 does not answer.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/program_windows.h"
#include "platform/fake/fake_dialogs.h"
#include "platform/fake/fake_power.h"
#include "platform/fake/fake_recording.h"
#include "platform/linux/access/device_access.h"
#include "platform/linux/access/udisks_device_open.h"
#include "platform/linux/blockio/linux_device_io.h"
#include "platform/linux/naming/name_registry.h"
#include "platform/linux/naming/sysfs_resolver.h"
#include "platform/linux/openssl_sha256.h"
#include "platform/linux/session/linux_shell.h"
#include "platform/vcl/forms.h"
#include "ui/faqja1.h"

namespace {

// Writes reach only the test's own device: every other write open fails as refused.
class OwnDeviceResolver : public linuxplatform::DeviceResolver {
 public:
  OwnDeviceResolver(linuxplatform::SysfsDeviceResolver& inner, std::string own) : inner_(inner), own_(std::move(own)) {}

  platform::Result<platform::BlockHandlePtr> openDevice(const std::string& deviceName,
                                                        platform::OpenMode mode) override {
    const bool reads = mode == platform::OpenMode::Probe || mode == platform::OpenMode::ReadShared ||
                       mode == platform::OpenMode::ReadImage || mode == platform::OpenMode::ReadBack;
    if (reads) return inner_.openDevice(deviceName, mode);
    const auto resolved = inner_.resolveForOpen(deviceName, mode);
    if (!resolved.ok()) return platform::Result<platform::BlockHandlePtr>::failure(resolved.error);
    const std::string& name = resolved.value.kernelName;
    if (name != own_ && name.rfind(own_ + "p", 0) != 0)
      return platform::Result<platform::BlockHandlePtr>::failure(EACCES);
    return inner_.openResolved(resolved.value, mode);
  }

  // The rest as the program's own resolver answers: the job's holds are its own, not a holder's.
  std::string listedIdentity(const std::string& deviceName) override { return inner_.listedIdentity(deviceName); }
  int diskNumbers() override { return inner_.diskNumbers(); }
  bool heldHere(const std::string& kernelName) override { return inner_.heldHere(kernelName); }

 private:
  linuxplatform::SysfsDeviceResolver& inner_;
  std::string own_;
};

int rowStartingWith(const vcl::TComboBox& combo, const std::string& prefix) {
  for (int i = 0; i < combo.Items.Count(); ++i) {
    if (combo.Items[i].rfind(prefix, 0) == 0) return i;
  }
  return -1;
}

// The row that shows the device: its volume's letter, else its disk's number.
int rowOf(const vcl::TComboBox& combo, linuxplatform::DeviceNaming& naming, const std::string& kernelName) {
  const auto inventory = naming.current();
  if (const auto* volume = inventory.volumeByName(kernelName)) {
    return rowStartingWith(combo, std::string(1, volume->letter) + ":  ");
  }
  for (const auto& disk : inventory.disks) {
    if (disk.name == kernelName) return rowStartingWith(combo, "PhysicalDrive" + std::to_string(disk.number) + "   ");
  }
  return -1;
}

void waitForJobEnd(vcl::TApplication& application, faqja1::TForm1& form) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  application.waitUntil([&]() {
    return (!form.thread0.Active() && !form.thread1.Active() && !form.thread2.Active()) ||
           std::chrono::steady_clock::now() > deadline;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const bool verify = args.size() == 5 && args[4] == "verify";
  if ((args.size() != 4 && !verify) || (args[1] != "save" && args[1] != "restore")) {
    std::cerr << "usage: save KERNELNAME FILE [verify] | restore IMAGE KERNELNAME [verify]\n";
    return 2;
  }
  if (linuxplatform::deviceAccessNow() != linuxplatform::DeviceAccess::Udisks) return 3;
  const std::string own = args[1] == "save" ? args[2] : args[3];
  fake::FakeDialogs dialogs;
  vcl::TApplication application{dialogs, nullptr};
  vcl::Application = &application;
  int status = 0;
  {
    // As LinuxPlatform builds its ports for DeviceAccess::Udisks, with the guard above between.
    linuxplatform::DeviceNaming naming;
    linuxplatform::SysfsDeviceResolver sysfs(
        [&naming]() { return naming.current(); }, linuxplatform::openAsUser, linuxplatform::mountedNow,
        linuxplatform::identityOfFdHandle, [&naming]() { return naming.lastListing(); }, linuxplatform::opticalDriveNow,
        linuxplatform::systemUseNow, linuxplatform::unmountAsUser);
    OwnDeviceResolver resolver(sysfs, own);
    linuxplatform::LinuxDeviceIo devices(resolver, linuxplatform::claimedAsUser);
    linuxplatform::LinuxShell shell([&naming]() { return naming.listing(); });
    linuxplatform::OpenSslHashing hashing;
    fake::FakePower power;
    fake::FakeRecordingService recording;
    app::ProgramWindows windows({devices, shell, power, recording, hashing}, application);
    faqja1::TForm1& form = windows.main();
    form.Show();
    form.CheckBox2.Checked = verify;
    if (args[1] == "save") {
      const int row = rowOf(form.drive0, naming, args[2]);
      if (row < 0) {
        status = 2;
      } else {
        form.drive0.userPick(row);
        dialogs.fileAnswers.push_back(args[3]);
        form.saveas0.Click();
        if (!form.start0.Enabled.get()) status = 2;
        if (status == 0) form.start0.Click();
      }
    } else {
      form.TabControl1.userSelect(1);
      const int row = rowOf(form.drive1, naming, args[3]);
      if (row < 0) {
        status = 2;
      } else {
        form.drive1.userPick(row);
        dialogs.fileAnswers.push_back(args[2]);
        form.browse1.Click();
        application.waitUntil([&]() { return !form.imagemeasurer.measuring(); });
        if (!form.start1.Enabled.get()) status = 2;
        if (status == 0) form.start1.Click();
      }
    }
    waitForJobEnd(application, form);
  }
  vcl::Application = nullptr;
  for (const std::string& text : dialogs.texts()) std::cout << "BOX: " << text << "\n";
  return status;
}
