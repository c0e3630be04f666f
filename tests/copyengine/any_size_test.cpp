// SPDX-License-Identifier: GPL-3.0-or-later
// Disks of 2^31 sectors and more: their figures are listed as they are and a save copies every
// sector, with the progress bar ending at its maximum.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/copy_fixture.h"

namespace {

using testsupport::CopyFixture;
using testsupport::kCompleted;
using testsupport::kDisk1;

// A sector that says where it is: its number in its first eight bytes, the rest zeros.
std::vector<std::uint8_t> marker(std::uint64_t sector) {
  std::vector<std::uint8_t> bytes(512, 0);
  for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sector >> (8 * i));
  bytes[511] = 0xA5;
  return bytes;
}

struct BigDisk {
  const char* name;
  std::uint64_t sectors;
  const char* row;
  const char* gigabytes;
};
const BigDisk kDisks[] = {{"\\\\.\\PhysicalDrive1", std::uint64_t{1} << 31, "PhysicalDrive1   1024 GB", "1024"},
                          {"\\\\.\\PhysicalDrive2", (std::uint64_t{1} << 32) + 7, "PhysicalDrive2   2048 GB", "2048"}};

// Both disks are listed; each case saves one (a case runs tens of millions of chunks).
class AnySize : public CopyFixture, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(AnySize, DiskIsListedWithItsTrueFiguresAndSavedWhole) {
  // Zeros where nothing was written, so neither the disks nor their images take memory; sectors
  // that name themselves at the start, around the 32-bit limits and at the end.
  std::vector<std::vector<std::uint64_t>> marked;
  fake.devices.trustZeroBuffers = true;
  for (const BigDisk& d : kDisks) {
    fake::Medium& disk = fake.devices.addDevice(d.name, 512, d.sectors * 512);
    disk.seed = 0;
    marked.emplace_back();
    for (const std::uint64_t sector :
         {std::uint64_t{0}, (std::uint64_t{1} << 31) - 1, std::uint64_t{1} << 31, (std::uint64_t{1} << 32) - 1,
          std::uint64_t{1} << 32, d.sectors - 2, d.sectors - 1}) {
      if (sector >= d.sectors) continue;
      marked.back().push_back(sector);
      disk.write(sector * 512, marker(sector).data(), 512);
    }
  }
  show();
  for (const BigDisk& d : kDisks) {
    form->drive0.userPick(rowStartingWith(form->drive0, d.row));
    EXPECT_EQ(form->drive0.Text.get(), d.row);
    EXPECT_EQ(form->sectors0.Caption.get(), std::to_string(d.sectors));
    EXPECT_EQ(form->sizeinbytes0.Caption.get(), std::to_string(d.sectors * 512));
    EXPECT_EQ(form->drivesize0.Caption.get(), d.gigabytes);
  }

  const BigDisk& c = kDisks[GetParam()];
  positions.clear();
  form->drive0.userPick(rowStartingWith(form->drive0, c.row));
  const std::string image = "D:\\disk.dskraw";
  form->image0.Text = image;
  ASSERT_TRUE(form->start0.Enabled.get());
  form->start0.Click();
  ASSERT_TRUE(form->jobrunning);
  const int max = form->progresbar.Max;
  EXPECT_GE(max, 1 << 30);  // the range is scaled, not cut
  // Terabytes through the fake under the sanitizers: minutes on a busy machine, within ctest's limit.
  waitForJobEnd(std::chrono::minutes(9));

  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
  const fake::Medium* saved = fake.devices.find(image);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->length, c.sectors * 512);
  for (const std::uint64_t sector : marked[GetParam()]) {
    EXPECT_EQ(saved->bytes(sector * 512, 512), marker(sector)) << sector;
  }
  EXPECT_EQ(saved->bytes(3 * 512, 512), std::vector<std::uint8_t>(512, 0));
  // The bar's last figure before the page's reset is its maximum.
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions[positions.size() - 2], max);
  EXPECT_EQ(positions.back(), 0);
}

INSTANTIATE_TEST_SUITE_P(Disks, AnySize, ::testing::Values(std::size_t{0}, std::size_t{1}),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           return param.param == 0 ? std::string("TwoToThe31Sectors")
                                                   : std::string("TwoToThe32Plus7Sectors");
                         });

}  // namespace
