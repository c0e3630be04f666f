// SPDX-License-Identifier: GPL-3.0-or-later
// The chunk table, the device names, and the chunk step's arithmetic far into a large source.
#include <gtest/gtest.h>

#include "copyengine/chunk_step.h"
#include "copyengine/chunk_table.h"
#include "copyengine/device_name.h"
#include "platform/fake/fake_devices.h"

namespace {

using copyengine::CopyKind;

TEST(ChunkTable, SectorsPerChunkByJobAndSectorSize) {
  const struct {
    CopyKind kind;
    std::int32_t sectorSize, sectors;
  } cases[] = {{CopyKind::Save, 512, 80},     {CopyKind::Save, 2048, 8},     {CopyKind::Save, 4096, 4},
               {CopyKind::Save, 1024, 80},    {CopyKind::Restore, 512, 80},  {CopyKind::Restore, 2048, 20},
               {CopyKind::Restore, 4096, 10}, {CopyKind::Restore, 1024, 80}, {CopyKind::IsoSave, 2048, 10},
               {CopyKind::IsoSave, 512, 10},  {CopyKind::IsoSave, 4096, 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(copyengine::chunkSectors(c.kind, c.sectorSize), c.sectors)
        << static_cast<int>(c.kind) << " " << c.sectorSize;
  }
}

TEST(DeviceName, BuiltFromTheSelectorsText) {
  EXPECT_EQ(copyengine::volumeOrDiskPath("E: DATA"), "\\\\.\\E:");
  EXPECT_EQ(copyengine::volumeOrDiskPath("C:"), "\\\\.\\C:");
  EXPECT_EQ(copyengine::volumeOrDiskPath("PhysicalDrive3  465 GB"), "\\\\.\\PhysicalDrive3");
  // Disk 12 is not disk 1.
  EXPECT_EQ(copyengine::volumeOrDiskPath("PhysicalDrive12  2 GB"), "\\\\.\\PhysicalDrive12");
  EXPECT_EQ(copyengine::volumeOrDiskPath("PhysicalDrive105"), "\\\\.\\PhysicalDrive105");
  EXPECT_EQ(copyengine::volumeOrDiskPath("Select Partition:"), "");
  EXPECT_EQ(copyengine::opticalPath("CdRom1  4 GB"), "\\\\.\\CdRom1");
  EXPECT_TRUE(copyengine::isDiskEntry("PhysicalDrive0 10 GB"));
  EXPECT_FALSE(copyengine::isDiskEntry("P: Physical"));
}

// After 104857 chunks of 80 sectors of 512 bytes the job stands at sector 8388560; the next two
// chunks go to byte offsets 4294942720 and 4294983680 of both device and file, past 4 GiB.
TEST(ChunkStep, OffsetsPastFourGibibytesUseSixtyFourBitArithmetic) {
  fake::FakeDeviceIo io;
  constexpr std::uint64_t kDeviceBytes = 8388800ull * 512;
  io.addDevice("\\\\.\\PhysicalDrive1", 512, kDeviceBytes);
  io.addFile("img");
  copyengine::CopyJob job;
  job.devicehandle = io.open("\\\\.\\PhysicalDrive1", platform::OpenMode::ReadShared).value;
  job.imagehandle = io.open("img", platform::OpenMode::WriteImage).value;
  job.sectorbytes = 512;
  job.chunksectors = 80;
  job.chunkbuffer.resize(40960);
  job.totalsectors = 8388800;
  job.sectorsdone = 104857 * 80;

  ASSERT_EQ(copyengine::copyNextChunk(job, copyengine::Direction::DeviceToFile).kind,
            copyengine::StepOutcome::Kind::Continue);
  EXPECT_EQ(job.sectorsdone, 8388640);
  EXPECT_EQ(job.byteoffset(), 4294983680);
  ASSERT_EQ(copyengine::copyNextChunk(job, copyengine::Direction::DeviceToFile).kind,
            copyengine::StepOutcome::Kind::Continue);
  const fake::Medium& device = *io.find("\\\\.\\PhysicalDrive1");
  const fake::Medium& image = *io.find("img");
  EXPECT_EQ(image.length, 4294983680ull + 40960);
  EXPECT_EQ(image.bytes(4294983680ull, 40960), device.bytes(4294983680ull, 40960));
  EXPECT_EQ(image.bytes(4294942720ull, 40960), device.bytes(4294942720ull, 40960));
  // Nothing went to the offset a 32-bit product would give (4294983680 mod 2^32 = 16384).
  EXPECT_EQ(image.bytes(16384, 40960), std::vector<std::uint8_t>(40960, 0));
}

}  // namespace

// Raw devices that bypass the system's cache take only sector-aligned buffers: the job's buffer
// is page-aligned whatever its size.
TEST(ChunkBuffer, IsPageAligned) {
  for (const std::size_t bytes : {std::size_t{512}, std::size_t{40960}, std::size_t{1} << 20}) {
    copyengine::CopyJob job;
    job.chunkbuffer.resize(bytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(job.chunkbuffer.data()) % 4096, 0u) << bytes;
  }
}
