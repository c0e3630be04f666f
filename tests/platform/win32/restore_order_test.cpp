// SPDX-License-Identifier: GPL-3.0-or-later
// A disk restore through the Windows device port, on stand-ins for the disks and volumes Wine does
// not have: it reaches only the disk the listing saw, takes its volumes offline before anything is
// written, zeroes both ends before the body, writes the image's first MiB last, reads back through
// the still-locked disk, and asks the system to read the new partition table only after all of it.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "copyengine/copy_session.h"
#include "copyengine/outcome_text.h"
#include "copyengine/prepare.h"
#include "copyengine/session_observer.h"
#include "copyengine/verify.h"
#include "platform/vcl/forms.h"
#include "platform/win32/bcrypt_sha256.h"
#include "platform/win32/fake_kernel.h"
#include "platform/win32/view_fixture.h"
#include "platform/win32/win_device_io.h"

namespace wintest {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;
constexpr const char* kImage = "Z:\\img.dskraw";
constexpr const wchar_t* kImagePath = L"\\\\?\\Z:\\img.dskraw";
constexpr const char* kEntry = "PhysicalDrive1  0 GB";
constexpr const char* kDisk = "\\\\.\\PhysicalDrive1";

std::vector<unsigned char> pattern(std::size_t count) {
  std::vector<unsigned char> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>((i * 29 + 7) ^ (i >> 9) ^ 0x3C);
  return out;
}

// Windows on disk 0 (C:, V1); disk 1 of 6 MiB holds one volume, E: (V2); the image on Z: is 3 MiB.
class RestoreOrder : public ::testing::Test {
 protected:
  RestoreOrder() { vcl::Application = &application; }
  ~RestoreOrder() override { vcl::Application = nullptr; }

  void SetUp() override {
    kernel.volumes = {{L"\\\\?\\Volume{1}", {0}}, {L"\\\\?\\Volume{2}", {1}}};
    kernel.mountPointVolume[L"C:\\"] = L"\\\\?\\Volume{1}\\";
    kernel.mountPointVolume[L"E:\\"] = L"\\\\?\\Volume{2}\\";
    FakeDisk disk;
    disk.guid = GUID{0x1234, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    disk.length = 6 * kMiB;
    kernel.disks[1] = disk;
    kernel.files[kImagePath] = image;
  }

  // The listing's look at the disk, which binds its name to it.
  void list() {
    auto probed = io.open(kDisk, platform::OpenMode::Probe);
    ASSERT_TRUE(probed.ok()) << probed.error;
    ASSERT_EQ(probed.value->close(), platform::kSuccess);
    kernel.log.clear();
  }

  std::optional<copyengine::CopyJob> prepare() {
    const copyengine::CopyFigures figures{512, static_cast<std::int64_t>(kernel.disks[1].length / 512)};
    copyengine::Prepared prepared = copyengine::prepareRestore(io, kImage, kEntry, figures);
    if (!prepared.job) failure = copyengine::outcomeText(io, prepared.outcome);
    return std::move(prepared.job);
  }

  // The bytes of disk 1 as the stand-in holds them; never-written sectors read 0xA5.
  std::vector<unsigned char> diskBytes(std::uint64_t offset, std::size_t count) {
    std::vector<unsigned char> out(count, 0xA5);
    for (std::size_t i = 0; i < count; i += 512) {
      const auto sector = kernel.disks[1].sectors.find((offset + i) / 512);
      if (sector != kernel.disks[1].sectors.end()) {
        std::copy(sector->second.begin(), sector->second.end(), out.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    return out;
  }

  const std::vector<unsigned char> image = pattern(3 * kMiB);
  FakeKernel kernel;
  win32::WinDeviceIo io{kernel};
  RecordingDialogs dialogs;
  vcl::TApplication application{dialogs, nullptr};
  std::string failure;  // why the last preparation did not start its job
};

TEST_F(RestoreOrder, ACompletedRestoreIsVerifiedBeforeUnlockAndAnnouncedLast) {
  list();
  std::optional<copyengine::CopyJob> job = prepare();
  ASSERT_TRUE(job) << failure;
  win32::BcryptHashing hashing;
  copyengine::VerifyPlan plan;
  plan.destination = kDisk;
  auto verifier = std::make_unique<copyengine::Verifier>(io, hashing, plan);
  verifier->hashFromStart(*job);
  copyengine::CopySession session;
  session.begin(std::move(*job), copyengine::Direction::FileToDevice, std::move(verifier));
  testsupport::SessionLog log;
  const platform::Outcome end = session.run(log);
  EXPECT_EQ(end.kind, platform::Outcome::Kind::Done) << copyengine::outcomeText(io, end);
  EXPECT_EQ(log.verifyAsked, 1);
  session.close();

  EXPECT_EQ(diskBytes(0, image.size()), std::vector<unsigned char>(image.begin(), image.end()));
  EXPECT_EQ(diskBytes(5 * kMiB, kMiB), std::vector<unsigned char>(kMiB, 0)) << "the old backup table is gone";
  EXPECT_EQ(diskBytes(3 * kMiB, 2 * kMiB), std::vector<unsigned char>(2 * kMiB, 0xA5)) << "nothing else written";

  // Its volume locked and dismounted before the disk is written at all.
  EXPECT_LT(kernel.first("lock V2"), kernel.first("dismount V2"));
  EXPECT_LT(kernel.first("dismount V2"), kernel.first("write disk"));
  // Both ends zeroed and stored first; the body; its flush; the image's start in one write; stored.
  const auto& writes = kernel.diskWrites;
  ASSERT_GE(writes.size(), 4u);
  EXPECT_EQ(writes[0].offset, 0u);
  EXPECT_EQ(writes[0].bytes, kMiB);
  EXPECT_EQ(writes[1].offset, 5 * kMiB);
  EXPECT_EQ(writes[1].bytes, kMiB);
  EXPECT_GE(writes[2].offset, kMiB);
  EXPECT_EQ(writes.back().offset, 0u);
  EXPECT_EQ(writes.back().bytes, kMiB);
  for (std::size_t i = 2; i + 1 < writes.size(); ++i) EXPECT_GE(writes[i].offset, kMiB) << i;
  const std::size_t startWrite = kernel.last("write disk");
  EXPECT_EQ(kernel.log[startWrite - 1], "flush disk") << "the body is stored before the start goes out";
  EXPECT_EQ(kernel.log[startWrite + 1], "flush disk");
  // The read-back after that, through the locked disk, before the partition table is read again
  // and before anything is unlocked.
  EXPECT_GT(kernel.first("read disk"), startWrite);
  EXPECT_EQ(kernel.count("open-write disk"), 1) << "the disk was not opened again for the read-back";
  EXPECT_LT(kernel.last("read disk"), kernel.first("update-properties disk"));
  EXPECT_LT(kernel.first("update-properties disk"), kernel.first("unlock disk"));
  EXPECT_LT(kernel.first("update-properties disk"), kernel.first("unlock V2"));
  EXPECT_EQ(kernel.count("update-properties"), 1);
  EXPECT_TRUE(kernel.open.empty());
}

// A restore that fails or is cancelled leaves both ends zero and never has the system read a
// partition table from the disk.
TEST_F(RestoreOrder, AnUnfinishedRestoreLeavesBothEndsZeroAndIsNotAnnounced) {
  const struct {
    const char* what;
    std::uint64_t failWriteAt;
    int chunksBeforeCancel;  // -1: never cancelled
  } cases[] = {
      {"a write fails in the body", 2 * kMiB, -1},
      {"cancelled in the body", UINT64_MAX, 40},
      {"cancelled before the first chunk", UINT64_MAX, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    kernel.disks[1].sectors.clear();
    kernel.disks[1].failWriteAt = c.failWriteAt;
    kernel.diskWrites.clear();
    list();
    std::optional<copyengine::CopyJob> job = prepare();
    ASSERT_TRUE(job);
    copyengine::CopySession session;
    session.begin(std::move(*job), copyengine::Direction::FileToDevice);
    testsupport::SessionLog log;
    log.stop = [&]() { return c.chunksBeforeCancel >= 0 && std::ssize(log.figures) >= c.chunksBeforeCancel; };
    const platform::Outcome end = session.run(log);
    EXPECT_NE(end.kind, platform::Outcome::Kind::Done);
    session.close();

    EXPECT_EQ(diskBytes(0, kMiB), std::vector<unsigned char>(kMiB, 0));
    EXPECT_EQ(diskBytes(5 * kMiB, kMiB), std::vector<unsigned char>(kMiB, 0));
    EXPECT_EQ(kernel.count("update-properties"), 0);
    EXPECT_GT(kernel.count("unlock V2"), 0);
    EXPECT_TRUE(kernel.open.empty());
  }
}

// The name reaches only the disk the listing saw: another disk under its number, a disk never
// listed, one that changed its size, are refused before anything is locked or written.
TEST_F(RestoreOrder, ADiskThatChangedSinceTheListingIsRefusedWithNothingWritten) {
  const struct {
    const char* what;
    bool listed;
    std::function<void(FakeKernel&)> change;
  } cases[] = {
      {"another disk under the number (its GUID)", true, [](FakeKernel& k) { k.disks[1].guid.Data1 = 0x9999; }},
      {"another size", true, [](FakeKernel& k) { k.disks[1].length += kMiB; }},
      {"never listed", false, [](FakeKernel&) {}},
      {"another stick without a GUID (its serial)", true, [](FakeKernel& k) { k.disks[1].serial = "OTHER"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // Without a GUID the serial number tells disks apart (before Windows 10).
    if (std::string(c.what).find("serial") != std::string::npos) {
      kernel.disks[1].guid = GUID{};
      kernel.disks[1].serial = "AA11";
    }
    win32::WinDeviceIo fresh(kernel);  // nothing listed yet
    if (c.listed) {
      auto probed = fresh.open(kDisk, platform::OpenMode::Probe);
      ASSERT_TRUE(probed.ok());
      ASSERT_EQ(probed.value->close(), platform::kSuccess);
    }
    c.change(kernel);
    kernel.log.clear();
    dialogs.texts.clear();
    const copyengine::CopyFigures figures{512, static_cast<std::int64_t>(kernel.disks[1].length / 512)};
    const copyengine::Prepared prepared = copyengine::prepareRestore(fresh, kImage, kEntry, figures);
    EXPECT_FALSE(prepared.job);
    EXPECT_EQ(prepared.outcome.kind, platform::Outcome::Kind::Io);
    EXPECT_EQ(copyengine::outcomeText(fresh, prepared.outcome), "No such device");
    EXPECT_EQ(kernel.count("write"), 0);
    EXPECT_EQ(kernel.count("lock"), 0);
    EXPECT_EQ(kernel.count("dismount"), 0);
    EXPECT_TRUE(kernel.open.empty());
  }
}

// A letter moved to another volume since the listing no longer reaches the one it named; while
// it stays, a job opens the volume by its own name.
TEST_F(RestoreOrder, AVolumeIsOpenedByTheNameOfTheVolumeListed) {
  kernel.volumes.push_back({L"\\\\?\\Volume{3}", {1}});
  auto probed = io.open("\\\\.\\E:", platform::OpenMode::Probe);
  ASSERT_TRUE(probed.ok());
  ASSERT_EQ(probed.value->close(), platform::kSuccess);
  kernel.log.clear();
  auto opened = io.open("\\\\.\\E:", platform::OpenMode::ReadWriteShared);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(kernel.log, std::vector<std::string>{"open-write V2"});
  ASSERT_EQ(opened.value->close(), platform::kSuccess);

  kernel.mountPointVolume[L"E:\\"] = L"\\\\?\\Volume{3}\\";
  kernel.log.clear();
  EXPECT_EQ(io.open("\\\\.\\E:", platform::OpenMode::ReadWriteShared).error, platform::kErrorDeviceChanged);
  EXPECT_TRUE(kernel.log.empty());
  EXPECT_EQ(io.systemMessage(platform::kErrorDeviceChanged), "No such device");
}

// The disk number for the locks and the system-disk check is the opened disk's own, of any
// number of digits.
TEST_F(RestoreOrder, TheDiskNumberIsTheOpenedDisks) {
  kernel.disks[12] = kernel.disks[1];
  auto probed = io.open("\\\\.\\PhysicalDrive12", platform::OpenMode::Probe);
  ASSERT_TRUE(probed.ok());
  const platform::Result<std::uint32_t> number = probed.value->diskNumber();
  ASSERT_TRUE(number.ok());
  EXPECT_EQ(number.value, 12u);
  ASSERT_EQ(probed.value->close(), platform::kSuccess);
}

}  // namespace
}  // namespace wintest
