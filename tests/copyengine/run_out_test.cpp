// SPDX-License-Identifier: GPL-3.0-or-later
// ISO saves of discs written track-at-once: the unreadable run-out after the ISO 9660 volume ends
// the image at the volume's end; anything else that does not read is a failure as before.
#include <gtest/gtest.h>

#include "support/copy_fixture.h"
#include "support/iso9660_descriptor.h"

namespace {

using testsupport::bytesOf;
using testsupport::CopyFixture;
using testsupport::kCompleted;

constexpr const char* kDisc = "\\\\.\\CdRom0";
constexpr const char* kIso = "E:\\disc.iso";
constexpr const char* kReadFault = "The system cannot read from the specified device.\r\n";
constexpr std::uint32_t kSector = 2048;
constexpr std::uint32_t kTotal = 45;  // the capacity the drive reports

class RunOutTest : public CopyFixture {};

TEST_F(RunOutTest, IsoSaveEndsAtTheVolumeOnlyWhenWhatFollowsItDoesNotRead) {
  const struct {
    const char* what;
    std::uint32_t volumeBlocks;  // 0: the disc has no descriptor
    std::uint32_t unreadableFrom;
    std::uint32_t discSectors;  // what the disc really holds, below the total when it ends early
    const char* box;
    std::uint32_t imageSectors;
  } cases[] = {
      // The volume ends inside the last whole chunk, so no read may reach over its end; what
      // follows it is ten sectors, one read of the buffer.
      {"run-out fails after the volume", 35, 35, kTotal, kCompleted, 35},
      {"run-out ends the disc early", 35, kTotal, 37, kCompleted, 35},
      {"run-out reads", 35, kTotal, kTotal, kCompleted, kTotal},
      {"volume of 512-byte blocks", 140, 35, kTotal, kCompleted, 35},
      {"failure inside the volume", 35, 20, kTotal, kReadFault, 20},
      {"no descriptor", 0, 30, kTotal, kReadFault, 30},
      {"more than a run-out follows", 25, 30, kTotal, kReadFault, 30},
      {"volume reaches the total", kTotal, 30, kTotal, kReadFault, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.dialogs.shown.clear();
    fake.devices.remove(kIso);  // Save As takes no name that exists
    fake::Medium& disc = fake.devices.addDevice(kDisc, kSector, std::uint64_t{kTotal} * kSector);
    if (c.volumeBlocks > 0) {
      const std::vector<std::uint8_t> pvd =
          testsupport::iso9660Descriptor(c.volumeBlocks, c.volumeBlocks == 140 ? 512 : 2048);
      disc.write(16 * kSector, pvd.data(), pvd.size());
    }
    if (c.unreadableFrom < c.discSectors) {
      disc.faults.push_back({fake::Op::Read, fake::kErrorReadFault, std::uint64_t{c.unreadableFrom} * kSector});
    }
    choosePage2("CdRom0  0 GB", kSector, kTotal, kIso);
    disc.length = std::uint64_t{c.discSectors} * kSector;  // the drive reported more than it holds
    click(form->start2);
    runToEnd();

    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{c.box});
    ASSERT_NE(fake.devices.find(kIso), nullptr);
    EXPECT_EQ(fake.devices.find(kIso)->contents(),
              bytesOf(fake.devices, kDisc, 0, std::size_t{c.imageSectors} * kSector));
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
    EXPECT_FALSE(form->jobrunning);
  }
}

}  // namespace
