// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window on the real Linux platform (devices, volumes, labels, free space), with scripted
// dialogs and a power double. Writes can reach only the devices the test made (by their kernel
// names) and files under the test's own folders; any other write open is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/program_windows.h"
#include "platform/fake/fake_dialogs.h"
#include "platform/fake/fake_power.h"
#include "platform/fake/fake_recording.h"
#include "platform/linux/blockio/linux_device_io.h"
#include "platform/linux/blockio/open_path.h"
#include "platform/linux/inventory/sysfs_scan.h"
#include "platform/linux/naming/name_registry.h"
#include "platform/linux/naming/resolver_port.h"
#include "platform/linux/naming/sysfs_resolver.h"
#include "platform/linux/openssl_sha256.h"
#include "platform/linux/session/linux_shell.h"
#include "platform/vcl/forms.h"
#include "support/deadline.h"
#include "support/guarded_device_io.h"
#include "support/loop_device.h"

// A row the test looks for must be listed: every disk and volume of the machine is.
#define REQUIRE_ROW(row, what) ASSERT_GE((row), 0) << (what) << " is not among the rows"

namespace linuxtests {

// Resolves each name once and opens exactly what it resolved to, so the check and the open
// cannot disagree; writes go only to the allowed kernel names.
class GuardedResolver : public linuxplatform::DeviceResolver {
 public:
  GuardedResolver(linuxplatform::SysfsDeviceResolver& inner, const std::set<std::string>& allowed,
                  std::vector<std::string>& refused)
      : inner_(inner), allowed_(allowed), refused_(refused) {}

  platform::Result<platform::BlockHandlePtr> openDevice(const std::string& deviceName,
                                                        platform::OpenMode mode) override {
    if (!testsupport::GuardedDeviceIo::writes(mode)) return inner_.openDevice(deviceName, mode);
    const auto resolved = inner_.resolveForOpen(deviceName, mode);
    if (!resolved.ok()) return platform::Result<platform::BlockHandlePtr>::failure(resolved.error);
    if (allowed_.count(resolved.value.kernelName) == 0) {
      refused_.push_back(deviceName + " (" + resolved.value.kernelName + ")");
      return platform::Result<platform::BlockHandlePtr>::failure(EACCES);
    }
    written.push_back(resolved.value.kernelName);
    return inner_.openResolved(resolved.value, mode);
  }

  std::string listedIdentity(const std::string& deviceName) override { return inner_.listedIdentity(deviceName); }
  int diskNumbers() override { return inner_.diskNumbers(); }
  bool heldHere(const std::string& kernelName) override { return inner_.heldHere(kernelName); }

  std::vector<std::string> written;  // kernel names opened for writing

 private:
  linuxplatform::SysfsDeviceResolver& inner_;
  const std::set<std::string>& allowed_;
  std::vector<std::string>& refused_;
};

// How many 4 KiB blocks of image stand on the medium at their own offset: 0 when no block of a
// refused restore reached it (the medium is not compared whole, as a mounted file system or swap
// may have written there meanwhile).
inline std::size_t blocksReached(const std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& medium) {
  constexpr std::size_t kBlock = 4096;
  std::size_t reached = 0;
  for (std::size_t at = 0; at + kBlock <= image.size() && at + kBlock <= medium.size(); at += kBlock) {
    if (std::equal(image.begin() + static_cast<std::ptrdiff_t>(at),
                   image.begin() + static_cast<std::ptrdiff_t>(at + kBlock),
                   medium.begin() + static_cast<std::ptrdiff_t>(at))) {
      ++reached;
    }
  }
  return reached;
}

class LinuxFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = testsupport::loopDevicesUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    vcl::Application = &application;
  }

  void TearDown() override {
    destroyWindows();
    vcl::Application = nullptr;
    // Whatever happened, nothing else was opened for writing. (A restore onto a disk asks every
    // volume for its extents through a write open; those of other devices are refused here and
    // count as volumes on other disks.)
    for (const auto& name : resolver.written) EXPECT_EQ(allowedDevices.count(name), 1u) << name;
    for (const auto& w : guarded.writeOpens()) {
      EXPECT_TRUE(w.name.rfind("\\\\.\\", 0) == 0 || ownPath(w.name)) << w.name;
    }
  }

  // A loop device of the test's own: it may be written, it and its partitions.
  testsupport::LoopDevice& makeLoop(std::uint64_t size, std::uint32_t sectorSize = 512) {
    loops.push_back(std::make_unique<testsupport::LoopDevice>(size, sectorSize));
    allowedDevices.insert(loops.back()->name());
    for (int i = 1; i <= 4; ++i) allowedDevices.insert(loops.back()->partitionName(i));
    return *loops.back();
  }

  void createAndShow() {
    windows = std::make_unique<app::ProgramWindows>(
        platform::Platform{guarded, shell, power, recording, hashing, stayAwake, doneSignal}, application);
    form = &windows->main();
    about = &windows->about();
    form->Show();
  }

  // Winds the windows down (every worker ended) and drops them.
  void destroyWindows() {
    form = nullptr;
    about = nullptr;
    windows.reset();
  }

  // Browse on page 1, as the user clicks it, until its measure has shown what it found.
  void browseImage() {
    form->browse1.Click();
    auto* f = form;
    testsupport::serveUntil(application, [f]() { return !f->imagemeasurer.measuring(); });
  }

  void waitForJobEnd() {
    auto* f = form;
    testsupport::serveUntil(application,
                            [f]() { return !f->thread0.Active() && !f->thread1.Active() && !f->thread2.Active(); });
  }

  // The number the program's naming gives the test's device, or -1.
  int diskNumberOf(const testsupport::LoopDevice& loop) {
    const auto inventory = naming.current();
    for (const auto& disk : inventory.disks) {
      if (disk.name == loop.name()) return disk.number;
    }
    return -1;
  }
  char letterOf(const std::string& kernelName) {
    const auto inventory = naming.current();
    const auto* volume = inventory.volumeByName(kernelName);
    return volume == nullptr ? '\0' : volume->letter;
  }

  // The row of combo whose text starts with prefix, or -1.
  static int rowStartingWith(const vcl::TComboBox& combo, const std::string& prefix) {
    for (int i = 0; i < combo.Items.Count(); ++i) {
      if (combo.Items[i].rfind(prefix, 0) == 0) return i;
    }
    return -1;
  }
  // The row of the test's disk: "PhysicalDriveN" and its three spaces.
  int diskRow(const vcl::TComboBox& combo, const testsupport::LoopDevice& loop) {
    const int number = diskNumberOf(loop);
    if (number < 0) return -1;
    return rowStartingWith(combo, "PhysicalDrive" + std::to_string(number) + "   ");
  }
  // Picks the test's disk in combo as the user does; false when it is not among the rows.
  bool pickDisk(vcl::TComboBox& combo, const testsupport::LoopDevice& loop) {
    const int row = diskRow(combo, loop);
    if (row < 0) return false;
    combo.userPick(row);
    return true;
  }
  // Page 1 ready to restore the image at imagePath onto the test's disk, as the user makes it:
  // the tab, the disk's row, Browse. False when the disk is not listed or Start stays disabled.
  bool chooseDiskRestore(const testsupport::LoopDevice& loop, const std::string& imagePath) {
    form->TabControl1.userSelect(1);
    if (!pickDisk(form->drive1, loop)) return false;
    dialogs.fileAnswers.push_back(imagePath);
    browseImage();
    return form->start1.Enabled.get();
  }
  int volumeRow(const vcl::TComboBox& combo, const std::string& kernelName) {
    const char letter = letterOf(kernelName);
    if (letter == '\0') return -1;
    return rowStartingWith(combo, std::string(1, letter) + ":  ");
  }

  bool ownPath(const std::string& path) const {
    return std::any_of(loops.begin(), loops.end(),
                       [&](const auto& loop) { return path.rfind(loop->folder() + "/", 0) == 0; }) ||
           std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& f) { return path.rfind(f + "/", 0) == 0; });
  }

  fake::FakeDialogs dialogs;
  vcl::TApplication application{dialogs, nullptr};
  std::set<std::string> allowedDevices;
  std::vector<std::string> folders;  // further folders of the test's own
  std::vector<std::string> refused;
  // One naming for the device port and the shell, as in the program.
  linuxplatform::DeviceNaming naming;
  linuxplatform::SysfsDeviceResolver sysfs{[this]() { return naming.current(); }, linuxplatform::openPath};
  GuardedResolver resolver{sysfs, allowedDevices, refused};
  linuxplatform::LinuxDeviceIo io{resolver};
  testsupport::GuardedDeviceIo guarded{io, [this](const std::string& name) {
                                         // Device names are checked by the resolver, by what they mean.
                                         return name.rfind("\\\\.\\", 0) == 0 || ownPath(name);
                                       }};
  linuxplatform::LinuxShell shell{[this]() { return naming.current(); }};
  fake::FakePower power;
  fake::FakeRecordingService recording;
  linuxplatform::OpenSslHashing hashing;
  platform::StayAwake* stayAwake = nullptr;  // none unless a test gives one
  platform::DoneSignal* doneSignal = nullptr;
  std::unique_ptr<app::ProgramWindows> windows;
  faqja1::TForm1* form = nullptr;  // the windows' own, while they exist
  izoti::TForm2* about = nullptr;
  // The windows are gone in TearDown, so every handle on these is closed before they go.
  std::vector<std::unique_ptr<testsupport::LoopDevice>> loops;
};

}  // namespace linuxtests
