#include "platform/linux/sysfs_device_resolver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "platform/linux/device_names.h"

namespace linuxplatform {
namespace {

TEST(DeviceNamesTest, ParsesTheThreeKindsInAnyCase) {
  struct Case {
    const char* name;
    std::optional<DeviceName::Kind> kind;
    int number;
    char letter;
  };
  using K = DeviceName::Kind;
  const Case cases[] = {
      {"\\\\.\\PhysicalDrive0", K::PhysicalDrive, 0, 0},
      {"\\\\.\\physicaldrive12", K::PhysicalDrive, 12, 0},
      {"\\\\.\\CdRom3", K::CdRom, 3, 0},
      {"\\\\.\\CDROM0", K::CdRom, 0, 0},
      {"\\\\.\\d:", K::Volume, 0, 'D'},
      {"\\\\.\\Z:", K::Volume, 0, 'Z'},
      {"\\\\.\\PhysicalDrive", std::nullopt, 0, 0},
      {"\\\\.\\PhysicalDrive-1", std::nullopt, 0, 0},
      {"\\\\.\\PhysicalDrive1x", std::nullopt, 0, 0},
      {"\\\\.\\CdRom", std::nullopt, 0, 0},
      {"\\\\.\\1:", std::nullopt, 0, 0},
      {"\\\\.\\C:\\", std::nullopt, 0, 0},
      {"C:", std::nullopt, 0, 0},
      {"/dev/sda", std::nullopt, 0, 0},
      {"", std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    const auto parsed = parseDeviceName(c.name);
    ASSERT_EQ(parsed.has_value(), c.kind.has_value()) << c.name;
    if (!parsed) continue;
    EXPECT_EQ(parsed->kind, *c.kind) << c.name;
    EXPECT_EQ(parsed->number, c.number) << c.name;
    EXPECT_EQ(parsed->letter, c.letter) << c.name;
  }
}

// Records what it was asked to open and hands out a handle that knows nothing of disks.
class PlainHandle : public platform::BlockHandle {
 public:
  platform::Result<std::uint32_t> bytesPerSector() override { return platform::Result<std::uint32_t>::success(4096); }
  platform::Result<std::uint64_t> length() override { return platform::Result<std::uint64_t>::success(1u << 20); }
  platform::Result<std::uint32_t> diskNumber() override { return platform::Result<std::uint32_t>::failure(ENOTSUP); }
  platform::Status lock() override { return platform::kSuccess; }
  platform::Status dismount() override { return ENOTSUP; }
  platform::Result<std::size_t> readAt(std::uint64_t, void*, std::size_t bytes) override {
    return platform::Result<std::size_t>::success(bytes);
  }
  platform::Result<std::size_t> writeAt(std::uint64_t, const void*, std::size_t bytes) override {
    ++writes;
    return platform::Result<std::size_t>::success(bytes);
  }
  int writes = 0;
  platform::Status flush() override { return platform::kSuccess; }
  platform::Status close() override { return platform::kSuccess; }
};

class ResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inventory.disks = {{0, "loop1"}, {1, "sda"}};
    VolumeInfo root;
    root.letter = 'C';
    root.name = "sda2";
    root.diskNumber = 1;
    VolumeInfo optical;
    optical.letter = 'D';
    optical.name = "sr0";
    VolumeInfo part;
    part.letter = 'E';
    part.name = "loop1p1";
    part.diskNumber = 0;
    inventory.volumes = {root, optical, part};
    inventory.all = {"loop1", "loop1p1", "sda", "sda1", "sda2", "sr0"};
  }

  SysfsDeviceResolver resolver() {
    return SysfsDeviceResolver([this]() { return inventory; },
                               [this](const std::string& path, platform::OpenMode mode) {
                                 opened.emplace_back(path, mode);
                                 if (path == "/dev/sda") {
                                   return platform::Result<platform::BlockHandlePtr>::failure(EACCES);
                                 }
                                 auto handle = std::make_unique<PlainHandle>();
                                 handles.push_back(handle.get());
                                 return platform::Result<platform::BlockHandlePtr>::success(std::move(handle));
                               },
                               [this](const std::string& kernelName) {
                                 mountChecks.push_back(kernelName);
                                 return mounted.count(kernelName) > 0;
                               });
  }

  Inventory inventory;
  std::vector<std::pair<std::string, platform::OpenMode>> opened;
  std::vector<PlainHandle*> handles;
  std::set<std::string> mounted;
  std::vector<std::string> mountChecks;
};

TEST_F(ResolverTest, NamesMapToTheirDevicesAndMissingOnesAreNotFound) {
  struct Case {
    const char* name;
    const char* path;  // nullptr: not found
    std::optional<std::uint32_t> disk;
    bool volume;
  };
  const Case cases[] = {
      {"\\\\.\\PhysicalDrive0", "/dev/loop1", 0, false},
      {"\\\\.\\PhysicalDrive1", "/dev/sda", 1, false},
      {"\\\\.\\PhysicalDrive2", nullptr, {}, false},
      {"\\\\.\\C:", "/dev/sda2", 1, true},
      {"\\\\.\\e:", "/dev/loop1p1", 0, true},
      {"\\\\.\\F:", nullptr, {}, false},
      {"\\\\.\\CdRom0", "/dev/sr0", {}, false},
      {"\\\\.\\CdRom1", nullptr, {}, false},
      {"/etc/passwd", nullptr, {}, false},
  };
  for (const auto& c : cases) {
    const auto resolved = resolveDeviceName(inventory, c.name);
    if (c.path == nullptr) {
      EXPECT_EQ(resolved.error, static_cast<platform::ErrorCode>(ENOENT)) << c.name;
      continue;
    }
    ASSERT_TRUE(resolved.ok()) << c.name;
    EXPECT_EQ(resolved.value.path, c.path) << c.name;
    EXPECT_EQ(resolved.value.diskNumber, c.disk) << c.name;
    EXPECT_EQ(resolved.value.isVolume, c.volume) << c.name;
  }
}

TEST_F(ResolverTest, OpensTheDevicePathWithTheModeAndAddsTheExtent) {
  auto r = resolver();
  auto volume = r.openDevice("\\\\.\\E:", platform::OpenMode::ReadWriteShared);
  ASSERT_TRUE(volume.ok());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, "/dev/loop1p1");
  EXPECT_EQ(opened[0].second, platform::OpenMode::ReadWriteShared);
  const auto disk = volume.value->diskNumber();
  ASSERT_TRUE(disk.ok());
  EXPECT_EQ(disk.value, 0u);
  EXPECT_EQ(volume.value->bytesPerSector().value, 4096u);

  // A whole disk has no extent and is no volume to dismount.
  auto whole = r.openDevice("\\\\.\\PhysicalDrive0", platform::OpenMode::ReadShared);
  ASSERT_TRUE(whole.ok());
  EXPECT_FALSE(whole.value->diskNumber().ok());
  EXPECT_EQ(whole.value->dismount(), static_cast<platform::ErrorCode>(ENOTSUP));
  // An optical volume lies on no PhysicalDrive.
  auto dvd = r.openDevice("\\\\.\\D:", platform::OpenMode::ReadShared);
  ASSERT_TRUE(dvd.ok());
  EXPECT_FALSE(dvd.value->diskNumber().ok());
}

TEST_F(ResolverTest, OpenFailuresAndUnknownNamesCarryTheirCode) {
  auto r = resolver();
  EXPECT_EQ(r.openDevice("\\\\.\\PhysicalDrive1", platform::OpenMode::ReadShared).error,
            static_cast<platform::ErrorCode>(EACCES));
  EXPECT_EQ(r.openDevice("\\\\.\\Q:", platform::OpenMode::ReadShared).error, static_cast<platform::ErrorCode>(ENOENT));
  // Nothing is opened for a name that is not there.
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ResolverTest, AWriteIsRefusedWhenTheNameNowMeansAnotherDeviceThanWhenItWasListed) {
  auto r = resolver();
  ASSERT_TRUE(r.openDevice("\\\\.\\PhysicalDrive0", platform::OpenMode::ReadShared).ok());
  ASSERT_TRUE(r.openDevice("\\\\.\\E:", platform::OpenMode::ReadShared).ok());
  // A disk that sorts first appears: every number and letter after it moves.
  inventory.disks = {{0, "loop0"}, {1, "loop1"}, {2, "sda"}};
  VolumeInfo moved;
  moved.letter = 'E';
  moved.name = "loop0p1";
  moved.diskNumber = 0;
  inventory.volumes[2] = moved;
  opened.clear();
  EXPECT_EQ(r.openDevice("\\\\.\\PhysicalDrive0", platform::OpenMode::ReadWriteShared).error,
            static_cast<platform::ErrorCode>(ENODEV));
  EXPECT_EQ(r.openDevice("\\\\.\\E:", platform::OpenMode::ReadWriteShared).error,
            static_cast<platform::ErrorCode>(ENODEV));
  EXPECT_TRUE(opened.empty());
  // A name that still means what it meant, or was never listed, opens.
  EXPECT_TRUE(r.openDevice("\\\\.\\C:", platform::OpenMode::ReadWriteShared).ok());
  // Listing again makes the new meaning the one chosen from.
  ASSERT_TRUE(r.openDevice("\\\\.\\PhysicalDrive0", platform::OpenMode::ReadShared).ok());
  EXPECT_TRUE(r.openDevice("\\\\.\\PhysicalDrive0", platform::OpenMode::ReadWriteShared).ok());
  EXPECT_EQ(opened.back().first, "/dev/loop0");
}

// Unmounting fails while files are open on a volume; writing under the live file system would
// have it write over the restored sectors afterwards.
TEST_F(ResolverTest, WritesAreRefusedWhileTheDeviceOrAPartitionOfItIsStillMounted) {
  auto r = resolver();
  mounted = {"loop1p1"};
  std::uint8_t sector[512] = {};
  auto volume = r.openDevice("\\\\.\\E:", platform::OpenMode::ReadWriteShared);
  ASSERT_TRUE(volume.ok());
  EXPECT_EQ(volume.value->writeAt(0, sector, sizeof sector).error, static_cast<platform::ErrorCode>(EBUSY));
  EXPECT_EQ(volume.value->writeAt(512, sector, sizeof sector).error, static_cast<platform::ErrorCode>(EBUSY));
  EXPECT_EQ(handles.back()->writes, 0);
  // Reads go on.
  EXPECT_TRUE(volume.value->readAt(0, sector, sizeof sector).ok());

  // Asked once, at the first write; a device with nothing mounted is written.
  mounted.clear();
  mountChecks.clear();
  auto disk = r.openDevice("\\\\.\\PhysicalDrive0", platform::OpenMode::ReadWriteShared);
  ASSERT_TRUE(disk.ok());
  EXPECT_TRUE(mountChecks.empty());
  EXPECT_EQ(disk.value->writeAt(0, sector, sizeof sector).value, sizeof sector);
  EXPECT_EQ(disk.value->writeAt(512, sector, sizeof sector).value, sizeof sector);
  EXPECT_EQ(mountChecks, std::vector<std::string>{"loop1"});
  EXPECT_EQ(handles.back()->writes, 2);
}

}  // namespace
}  // namespace linuxplatform
