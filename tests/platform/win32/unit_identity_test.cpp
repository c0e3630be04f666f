// SPDX-License-Identifier: GPL-3.0-or-later
// Which unit a listed name reaches, on stand-ins for the disks Wine does not have: another unit of
// the same kind swapped in since the listing (same GUID, serial, size and volume name) is refused
// before anything is locked or written; every disk the system has is listed, whatever its number;
// and disks that must never be written are refused when they are opened to be.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "copyengine/copy_core.h"
#include "copyengine/outcome_text.h"
#include "copyengine/prepare.h"
#include "discovery/device_rows.h"
#include "platform/win32/fake_kernel.h"
#include "platform/win32/own_errors.h"
#include "platform/win32/win_device_io.h"

namespace wintest {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;
constexpr const char* kImage = "Z:\\img.dskraw";
constexpr const wchar_t* kImagePath = L"\\\\?\\Z:\\img.dskraw";

// Windows on disk 0 (C:, V1); disk 1 is a stick or a card in a reader, of 8 MiB, with one
// volume, E: (V2); the image on Z: is 1 MiB.
class UnitIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel = FakeKernel{};
    kernel.volumes = {{L"\\\\?\\Volume{1}", {0}}, {L"\\\\?\\Volume{2}", {1}}};
    kernel.mountPointVolume[L"C:\\"] = L"\\\\?\\Volume{1}\\";
    kernel.mountPointVolume[L"E:\\"] = L"\\\\?\\Volume{2}\\";
    FakeDisk system;
    system.bus = BusTypeSata;
    system.removable = false;
    system.length = 64 * kMiB;
    system.instance = L"SCSI\\DISK&VEN_&PROD_SSD\\4&1&0";
    kernel.disks[0] = system;
    FakeDisk stick;
    stick.guid = GUID{0x5151, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    stick.serial = "0123456789";
    stick.length = 8 * kMiB;
    stick.mediaChanges = 1;
    kernel.disks[1] = stick;
    kernel.files[kImagePath] = std::vector<unsigned char>(kMiB, 0x42);
  }

  // A restore of the image prepared onto entry ("PhysicalDrive1" or "E:"): its job, or the text
  // of why it did not start.
  std::optional<copyengine::CopyJob> prepare(win32::WinDeviceIo& io, const std::string& entry) {
    const copyengine::CopyFigures figures{512, static_cast<std::int64_t>(kMiB / 512)};
    copyengine::Prepared prepared = copyengine::prepareRestore(io, kImage, entry, figures);
    failure = prepared.job ? std::string() : copyengine::outcomeText(io, prepared.outcome);
    return std::move(prepared.job);
  }

  void expectNothingTouched() const {
    EXPECT_EQ(kernel.count("lock"), 0);
    EXPECT_EQ(kernel.count("dismount"), 0);
    EXPECT_EQ(kernel.count("write"), 0);
    EXPECT_TRUE(kernel.open.empty());
  }

  FakeKernel kernel;
  std::string failure;
};

// Each swap leaves everything the storage stack says of the device as it was: the GUID (derived
// from the hardware's identifiers), vendor, product, serial, size, and the volume's GUID name
// (from the partition table every card written from one image shares).
TEST_F(UnitIdentity, AnotherUnitOfTheSameKindSwappedInIsRefusedBeforeAnythingIsLockedOrWritten) {
  const std::string changed = "No such device";
  const std::string untold = win32::ownWindowsMessage(win32::kErrorUnitUnknown);
  const struct {
    const char* what;
    const char* entry;
    std::function<void(FakeDisk&)> before;  // how the unit listed is
    std::function<void(FakeDisk&)> swap;    // what changed after the listing
    const std::string& refusal;             // empty: the job starts
  } cases[] = {
      {"nothing swapped: the disk", "PhysicalDrive1", {}, {}, {}},
      {"nothing swapped: its volume", "E:", {}, {}, {}},
      {"a second card of the same capacity in the same reader",
       "PhysicalDrive1",
       {},
       [](FakeDisk& d) { ++d.mediaChanges; },
       changed},
      {"a card written from the same image in the same reader, by its volume",
       "E:",
       {},
       [](FakeDisk& d) { ++d.mediaChanges; },
       changed},
      {"a stick that shares the serial, plugged in after the first",
       "PhysicalDrive1",
       {},
       [](FakeDisk& d) { d.arrival += 10'000'000; },
       changed},
      {"a stick written from the same image that shares the serial, by its volume",
       "E:",
       {},
       [](FakeDisk& d) { d.arrival += 10'000'000; },
       changed},
      {"a stick of the same model without a serial", "PhysicalDrive1",
       [](FakeDisk& d) {
         d.guid = GUID{};
         d.serial.clear();
         d.mediaChanges = -1;
       },
       [](FakeDisk& d) { d.arrival += 10'000'000; }, changed},
      // A system that records no arrival: nothing tells two sticks apart, so none is trusted,
      // swapped or not.
      {"no arrival recorded: the disk", "PhysicalDrive1", [](FakeDisk& d) { d.arrival = 0; }, {}, untold},
      {"no arrival recorded: its volume", "E:", [](FakeDisk& d) { d.arrival = 0; }, {}, untold},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.before) c.before(kernel.disks[1]);
    win32::WinDeviceIo io(kernel);
    const std::string device = std::string("\\\\.\\") + c.entry;
    auto probed = io.open(device, platform::OpenMode::Probe);
    ASSERT_TRUE(probed.ok()) << probed.error;
    ASSERT_EQ(probed.value->close(), platform::kSuccess);
    if (c.swap) c.swap(kernel.disks[1]);
    kernel.log.clear();
    std::optional<copyengine::CopyJob> job = prepare(io, c.entry);
    if (c.refusal.empty()) {
      ASSERT_TRUE(job) << failure;
      EXPECT_GT(kernel.count("lock"), 0) << "the control case reaches the locks";
      copyengine::closeJob(*job);
      continue;
    }
    EXPECT_FALSE(job);
    EXPECT_EQ(failure, c.refusal);
    expectNothingTouched();
  }
}

// A fixed disk that notes no arrival cannot be swapped for another while the system runs.
TEST_F(UnitIdentity, AFixedDiskNeedsNoArrival) {
  kernel.disks[1].bus = BusTypeSata;
  kernel.disks[1].removable = false;
  kernel.disks[1].arrival = 0;
  win32::WinDeviceIo io(kernel);
  auto probed = io.open("\\\\.\\PhysicalDrive1", platform::OpenMode::Probe);
  ASSERT_TRUE(probed.ok());
  ASSERT_EQ(probed.value->close(), platform::kSuccess);
  std::optional<copyengine::CopyJob> job = prepare(io, "PhysicalDrive1");
  ASSERT_TRUE(job) << failure;
  copyengine::closeJob(*job);
}

// Disks are numbered past 9 where the machine has more (a USB hub of card readers): each one the
// disk interfaces name is listed and reachable by its row.
TEST_F(UnitIdentity, EveryDiskIsListedWhateverItsNumber) {
  for (const DWORD number : {3u, 10u, 12u}) {
    kernel.disks[number] = kernel.disks[1];
    kernel.disks[number].arrival += number;
  }
  win32::WinDeviceIo io(kernel);
  EXPECT_EQ(io.diskNumbers(), 13);
  std::vector<std::string> names;
  for (const discovery::DiskRow& row : discovery::listPhysicalDriveRows(io)) names.push_back(row.name);
  EXPECT_EQ(names, (std::vector<std::string>{"PhysicalDrive0", "PhysicalDrive1", "PhysicalDrive3", "PhysicalDrive10",
                                             "PhysicalDrive12"}));
  kernel.log.clear();
  std::optional<copyengine::CopyJob> job = prepare(io, "PhysicalDrive12  0 GB");
  ASSERT_TRUE(job) << failure;
  copyengine::closeJob(*job);
  EXPECT_TRUE(kernel.open.empty());

  // Where the system lists no disk interface at all, the first ten numbers are probed.
  for (auto& [number, disk] : kernel.disks) disk.hasInterface = false;
  EXPECT_EQ(io.diskNumbers(), 10);
}

// A pool member's volumes lie on the pool's virtual disks, so locking "its" volumes locks none;
// a disk or volume that holds an attached VHD's file would pull that disk from under its users.
TEST_F(UnitIdentity, DisksThatMustNeverBeWrittenAreRefusedBeforeAnyLock) {
  const struct {
    const char* what;
    const char* entry;
    std::function<void(FakeKernel&)> make;
    platform::ErrorCode refusal;
  } cases[] = {
      {"a member of a Storage Spaces pool", "PhysicalDrive1", [](FakeKernel& k) { k.disks[1].poolMember = true; },
       win32::kErrorPoolMember},
      {"the disk of a volume that holds an attached VHD", "PhysicalDrive1",
       [](FakeKernel& k) {
         k.disks[2] = k.disks[1];
         k.disks[2].bus = BusTypeFileBackedVirtual;
         k.disks[2].hosts = {L"\\\\?\\Volume{2}\\"};
       },
       win32::kErrorHostsVirtualDisk},
      {"the volume that holds an attached VHD", "E:",
       [](FakeKernel& k) {
         k.disks[2] = k.disks[1];
         k.disks[2].hosts = {L"\\\\?\\Volume{2}\\"};
       },
       win32::kErrorHostsVirtualDisk},
      {"another volume of that disk may be written", "E:",
       [](FakeKernel& k) {
         k.volumes.push_back({L"\\\\?\\Volume{3}", {1}});
         k.volumes.back().offset = 5 * kMiB;
         k.disks[2] = k.disks[1];
         k.disks[2].hosts = {L"\\\\?\\Volume{3}\\"};
       },
       platform::kSuccess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.make(kernel);
    win32::WinDeviceIo io(kernel);
    auto probed = io.open(std::string("\\\\.\\") + c.entry, platform::OpenMode::Probe);
    ASSERT_TRUE(probed.ok()) << probed.error;
    ASSERT_EQ(probed.value->close(), platform::kSuccess);
    kernel.log.clear();
    std::optional<copyengine::CopyJob> job = prepare(io, c.entry);
    if (c.refusal == platform::kSuccess) {
      ASSERT_TRUE(job) << failure;
      copyengine::closeJob(*job);
      continue;
    }
    EXPECT_FALSE(job);
    EXPECT_EQ(failure, io.systemMessage(c.refusal));
    EXPECT_NE(failure.find("Nothing was written"), std::string::npos) << failure;
    expectNothingTouched();
  }
}

// A BitLocker volume listed while unlocked and locked before its save (a removable drive locks
// itself when it is unplugged and comes back): the save fails and says why, in words.
TEST_F(UnitIdentity, ASaveOfALockedBitLockerVolumeSaysSo) {
  win32::WinDeviceIo io(kernel);
  auto probed = io.open("\\\\.\\E:", platform::OpenMode::Probe);
  ASSERT_TRUE(probed.ok()) << probed.error;
  ASSERT_EQ(probed.value->close(), platform::kSuccess);
  kernel.volumes[1].readError = win32::kBitLockerLocked;
  const copyengine::CopyFigures figures{512, 2048};
  copyengine::Prepared prepared =
      copyengine::prepareFileSave(io, copyengine::CopyKind::Save, "\\\\.\\E:", figures, "Z:\\saved.dskraw");
  ASSERT_TRUE(prepared.job) << copyengine::outcomeText(io, prepared.outcome);
  copyengine::StepOutcome step;
  do {
    step = copyengine::copyStep(*prepared.job, copyengine::Direction::DeviceToFile);
  } while (step.kind == copyengine::StepOutcome::Kind::Continue);
  copyengine::closeJob(*prepared.job);
  ASSERT_EQ(step.kind, copyengine::StepOutcome::Kind::Failed);
  const std::string text = copyengine::outcomeText(io, step.failure);
  EXPECT_NE(text.find("locked by BitLocker"), std::string::npos) << text;
  EXPECT_NE(text.find("Unlock it"), std::string::npos) << text;
}

}  // namespace
}  // namespace wintest
