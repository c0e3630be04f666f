// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include "platform/linux/naming/logic_names.h"
#include "platform/linux/naming/sysfs_resolver.h"

namespace linuxplatform {
namespace {

// Checks how Windows-style device names are parsed, mapped to device nodes through an inventory,
// and opened as block handles. The fixture gives the resolver callbacks for the scan, the open,
// the mount check and the identity of a handle or drive, backed by members a test can change
// between calls. A Probe open lists a name together with the device it stands for at that moment;
// a later read or write open has to reach that same device or fail. The cases therefore probe
// first, then change the machine, then open again. Mounts are looked at later still, at the first
// write.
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
    // An ASSERT, because the lines below dereference both optionals: once this holds, a parsed
    // name also has an expected kind.
    ASSERT_EQ(parsed.has_value(), c.kind.has_value()) << c.name;
    if (!parsed) continue;
    EXPECT_EQ(parsed->kind, *c.kind) << c.name;
    EXPECT_EQ(parsed->number, c.number) << c.name;
    // The letter comes back in upper case, so "d:" is expected as 'D'; names without a letter
    // expect 0 here, just as a volume expects 0 as its number.
    EXPECT_EQ(parsed->letter, c.letter) << c.name;
  }
}

// What one opened handle went through; kept by the test, so it outlives the handle.
struct HandleLog {
  int reads = 0;
  int writes = 0;
  bool closed = false;
  DeviceIdentity reaches;  // what the descriptor would say it is
};

// A handle that knows nothing of disks and logs what it is asked.
class PlainHandle : public platform::BlockHandle {
 public:
  explicit PlainHandle(HandleLog& log) : log_(log) {}
  platform::Result<std::uint32_t> bytesPerSector() override { return platform::Result<std::uint32_t>::success(4096); }
  platform::Result<std::uint64_t> length() override { return platform::Result<std::uint64_t>::success(1u << 20); }
  // Fails on purpose: a disk number seen through an opened device can then only have come from the
  // resolver.
  platform::Result<std::uint32_t> diskNumber() override { return platform::Result<std::uint32_t>::failure(ENOTSUP); }
  platform::Status lock() override { return platform::kSuccess; }
  // A whole disk is expected to pass this ENOTSUP on to its caller.
  platform::Status dismount() override { return ENOTSUP; }
  platform::Result<std::size_t> readAt(std::uint64_t, void*, std::size_t bytes) override {
    ++log_.reads;
    // Claims a full transfer without touching the buffer; the tests look at counts and codes, not
    // at data.
    return platform::Result<std::size_t>::success(bytes);
  }
  platform::Result<std::size_t> writeAt(std::uint64_t, const void*, std::size_t bytes) override {
    ++log_.writes;
    return platform::Result<std::size_t>::success(bytes);
  }
  platform::Status flush() override { return platform::kSuccess; }
  platform::Status close() override {
    log_.closed = true;
    return platform::kSuccess;
  }
  // Read through the log, so it gives the identity the open callback stored there just before it
  // made the handle.
  [[nodiscard]] const DeviceIdentity& reaches() const { return log_.reaches; }

 private:
  HandleLog& log_;
};

// Partition 0 stands for the whole device. The last field stays empty, so identities built here
// differ only by name, sequence number and partition.
DeviceIdentity id(const char* name, std::uint64_t diskseq, unsigned partition = 0) {
  return {name, diskseq, partition, {}};
}

// A machine with a USB disk (loop1, one partition), a system disk (sda) and a DVD drive.
Inventory machine() {
  Inventory inventory;
  // The first value is the PhysicalDrive number: 0 is loop1, 1 is sda. A partition carries the
  // sequence number of its disk, so loop1 and loop1p1 both have 7.
  inventory.disks = {{0, "loop1", id("loop1", 7)}, {1, "sda", id("sda", 1)}};
  VolumeInfo root;
  root.letter = 'C';
  root.name = "sda2";
  root.identity = id("sda2", 1, 2);
  root.diskNumber = 1;
  VolumeInfo optical;
  optical.letter = 'D';
  optical.name = "sr0";
  // No disk number is set for the optical volume, which is why opening D: has to give a handle
  // without one.
  optical.identity = id("sr0", 3);
  VolumeInfo part;
  part.letter = 'E';
  part.name = "loop1p1";
  part.identity = id("loop1p1", 7, 1);
  part.diskNumber = 0;
  // The order matters: cases change E: as volumes[2] and remove it with pop_back().
  inventory.volumes = {root, optical, part};
  // Lookups by kernel name go through this list, so it has to agree with the disks and volumes
  // above. Cases reach loop1 as all[0] and sr0 as all[5]; a new entry belongs at the end.
  inventory.all = {id("loop1", 7), id("loop1p1", 7, 1), id("sda", 1), id("sda1", 1, 1), id("sda2", 1, 2), id("sr0", 3)};
  return inventory;
}

class ResolverTest : public ::testing::Test {
 public:  // the cases' changes reach the machine through a reference to the fixture
  // The callbacks capture the fixture and read its members when they are called, so a change made
  // after this returns is seen by the next open. The resolver must not outlive the fixture.
  SysfsDeviceResolver resolver() {
    return SysfsDeviceResolver([this]() { return inventory; },
                               [this](const std::string& path, platform::OpenMode mode) {
                                 // Logged before the outcome is decided, so a refused open counts
                                 // in the list too.
                                 opened.emplace_back(path, mode);
                                 if (path == "/dev/sda")
                                   return platform::Result<platform::BlockHandlePtr>::failure(EACCES);
                                 // Each successful open gets its own log, so handles.back()
                                 // belongs to the device opened last.
                                 HandleLog& log = handles.emplace_back();
                                 // The descriptor reaches what the scan said, unless the test swapped the device.
                                 const std::string kernel = path.substr(5);
                                 // Cutting five characters removes "/dev/": "/dev/loop1p1" is
                                 // looked up as "loop1p1". A name the inventory lacks gives a null
                                 // pointer and, unless swapped names it, an empty identity.
                                 const DeviceIdentity* now = inventory.deviceByName(kernel);
                                 log.reaches =
                                     swapped.count(kernel) > 0 ? swapped[kernel] : (now ? *now : DeviceIdentity{});
                                 auto handle = std::make_unique<PlainHandle>(log);
                                 return platform::Result<platform::BlockHandlePtr>::success(std::move(handle));
                               },
                               [this](const std::string& kernelName) {
                                 // Keeps the names in order, so a test can tell both how often the
                                 // resolver asked and about which device.
                                 mountChecks.push_back(kernelName);
                                 return mounted.count(kernelName) > 0;
                               },
                               [](platform::BlockHandle& handle) -> std::optional<DeviceIdentity> {
                                 // The cast is unchecked. It relies on the resolver passing back
                                 // the handle made by the open callback above, which is a
                                 // PlainHandle, and not a wrapper round it.
                                 return static_cast<PlainHandle&>(handle).reaches();
                               },
                               {},
                               [this](const std::string& kernelName) -> std::optional<DeviceIdentity> {
                                 // Looks in the list of all devices, not in the volumes. That is
                                 // how a new disc shows when a case changes only all[5].
                                 const DeviceIdentity* drive = inventory.deviceByName(kernelName);
                                 return drive ? std::optional<DeviceIdentity>(*drive) : std::nullopt;
                               });
  }

  Inventory inventory = machine();
  std::vector<std::pair<std::string, platform::OpenMode>> opened;
  // A deque, because adding a log at the end leaves references to the earlier ones valid; in a
  // vector, growth would leave the open handles with dangling references.
  std::deque<HandleLog> handles;
  std::set<std::string> mounted;
  std::vector<std::string> mountChecks;
  // Overrides what a descriptor reaches, by kernel name, while the scan goes on reporting the old
  // device: the case of a swap between scan and open.
  std::map<std::string, DeviceIdentity> swapped;
};

TEST_F(ResolverTest, NamesMapToTheirDevicesAndMissingOnesAreNotFound) {
  struct Case {
    const char* name;
    const char* path;  // nullptr: not found
    std::optional<std::uint32_t> disk;
    bool volume;
  };
  // Only names are resolved here and nothing is opened, so PhysicalDrive1 succeeds although the
  // fixture refuses to open /dev/sda. The DVD drive reached as CdRom0 has no disk number and is no
  // volume, though the same drive also holds D:.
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
      // A name of no known kind, such as "/etc/passwd", gives the same ENOENT as a well-formed one
      // with no device behind it.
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
  // Lists E: first; a write open of a name that was not probed is refused with ENODEV. The probe
  // opens the device as well, so the write open is the second entry in the list.
  ASSERT_TRUE(r.openDevice("\\\\.\\E:", platform::OpenMode::Probe).ok());
  auto volume = r.openDevice("\\\\.\\E:", platform::OpenMode::ReadWriteShared);
  ASSERT_TRUE(volume.ok());
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].first, "/dev/loop1p1");
  EXPECT_EQ(opened[1].second, platform::OpenMode::ReadWriteShared);
  // The handle underneath fails this call, so the 0 is the number of the disk that loop1p1 lies
  // on, added by the resolver.
  const auto disk = volume.value->diskNumber();
  ASSERT_TRUE(disk.ok());
  EXPECT_EQ(disk.value, 0u);
  EXPECT_EQ(volume.value->bytesPerSector().value, 4096u);

  // A whole disk answers its own number and is no volume to dismount.
  auto whole = r.openDevice("\\\\.\\PhysicalDrive0", platform::OpenMode::Probe);
  ASSERT_TRUE(whole.ok());
  ASSERT_TRUE(whole.value->diskNumber().ok());
  EXPECT_EQ(whole.value->diskNumber().value, 0u);
  EXPECT_EQ(whole.value->dismount(), static_cast<platform::ErrorCode>(ENOTSUP));
  // An optical volume lies on no PhysicalDrive.
  auto dvd = r.openDevice("\\\\.\\D:", platform::OpenMode::Probe);
  ASSERT_TRUE(dvd.ok());
  EXPECT_FALSE(dvd.value->diskNumber().ok());
}

TEST_F(ResolverTest, OpenFailuresAndUnknownNamesCarryTheirCode) {
  auto r = resolver();
  EXPECT_EQ(r.openDevice("\\\\.\\PhysicalDrive1", platform::OpenMode::Probe).error,
            static_cast<platform::ErrorCode>(EACCES));
  EXPECT_EQ(r.openDevice("\\\\.\\Q:", platform::OpenMode::Probe).error, static_cast<platform::ErrorCode>(ENOENT));
  // Nothing is opened for a name that is not there.
  EXPECT_EQ(opened.size(), 1u);
}

// Between the listing and the open, the machine changes; each open must reach the listed device
// or nothing.
TEST_F(ResolverTest, AnOpenReachesOnlyTheDeviceItsNameWasListedWith) {
  using Change = std::function<void(ResolverTest&)>;
  struct Case {
    const char* what;
    const char* name;
    Change change;
    const char* reaches;  // the path opened, nullptr: refused with ENODEV, nothing opened
  };
  const Case cases[] = {
      {"nothing changed", "\\\\.\\E:", [](ResolverTest&) {}, "/dev/loop1p1"},
      {"other case, same name", "\\\\.\\e:", [](ResolverTest&) {}, "/dev/loop1p1"},
      {"the letter now names another volume", "\\\\.\\E:",
       [](ResolverTest& t) {
         // The old loop1p1 stays in the list of all devices, so it could still be opened. The
         // refusal has to come from the letter's new meaning, not from a missing device.
         t.inventory.volumes[2].name = "loop0p1";
         t.inventory.volumes[2].identity = id("loop0p1", 9, 1);
         t.inventory.all.push_back(id("loop0p1", 9, 1));
       },
       nullptr},
      {"a new loop file under the same kernel name", "\\\\.\\PhysicalDrive0",
       [](ResolverTest& t) {
         // The kernel name stays loop1 and only the sequence number goes from 7 to 8. Both places
         // are changed, as one scan would report them alike.
         t.inventory.disks[0].identity.diskseq = 8;
         t.inventory.all[0].diskseq = 8;
       },
       nullptr},
      {"a new disc in the drive", "\\\\.\\CdRom0", [](ResolverTest& t) { t.inventory.all[5].diskseq = 4; }, nullptr},
      {"the device is gone", "\\\\.\\E:", [](ResolverTest& t) { t.inventory.volumes.pop_back(); }, nullptr},
      {"swapped between the scan and the open", "\\\\.\\PhysicalDrive0",
       [](ResolverTest& t) { t.swapped["loop1"] = id("loop1", 8); }, nullptr},
  };
  for (const auto& c : cases) {
    // Reads are held to the same rule as writes: restoring to the wrong device and reading from it
    // are both refused.
    for (const auto mode : {platform::OpenMode::ReadShared, platform::OpenMode::ReadWriteShared}) {
      SCOPED_TRACE(std::string(c.what) + (mode == platform::OpenMode::ReadShared ? ", read" : ", write"));
      // All cases share one fixture, so the changes of the previous round have to be undone before
      // the next listing.
      inventory = machine();
      swapped.clear();
      // A new resolver for each round, so that no listing from an earlier case can satisfy this
      // one.
      auto r = resolver();
      ASSERT_TRUE(r.openDevice(c.name, platform::OpenMode::Probe).ok());
      // Drops the probe's entries, so that the checks below see only what was opened after the
      // change.
      opened.clear();
      handles.clear();
      c.change(*this);
      auto open = r.openDevice(c.name, mode);
      if (c.reaches == nullptr) {
        EXPECT_EQ(open.error, static_cast<platform::ErrorCode>(ENODEV));
        // At most the swapped descriptor was opened, and it was closed unused.
        for (const HandleLog& h : handles) {
          // Where the change already shows in the scan no handle exists and this loop has nothing
          // to check. With the swapped descriptor there is one, whose identity has 8 where 7 was
          // listed.
          EXPECT_TRUE(h.closed);
          EXPECT_EQ(h.reads + h.writes, 0);
        }
        continue;
      }
      ASSERT_TRUE(open.ok());
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].first, c.reaches);
    }
  }
}

TEST_F(ResolverTest, ANameNeverListedOrListedAsEmptyOpensNothing) {
  auto r = resolver();
  // E: exists but was not probed, which gives ENODEV; F: below does not exist at all, which gives
  // ENOENT.
  EXPECT_EQ(r.openDevice("\\\\.\\E:", platform::OpenMode::ReadShared).error, static_cast<platform::ErrorCode>(ENODEV));
  EXPECT_EQ(r.openDevice("\\\\.\\F:", platform::OpenMode::ReadShared).error, static_cast<platform::ErrorCode>(ENOENT));
  // F: was looked at and found empty; then a volume takes it: the old look does not reach it.
  EXPECT_FALSE(r.openDevice("\\\\.\\F:", platform::OpenMode::Probe).ok());
  VolumeInfo late;
  late.letter = 'F';
  late.name = "loop0p1";
  late.identity = id("loop0p1", 9, 1);
  inventory.volumes.push_back(late);
  // The volume has to be in both lists; without this entry its identity could not be looked up by
  // kernel name, and the last opens would fail for the wrong reason.
  inventory.all.push_back(late.identity);
  EXPECT_EQ(r.openDevice("\\\\.\\F:", platform::OpenMode::ReadWriteShared).error,
            static_cast<platform::ErrorCode>(ENODEV));
  // Covers every call so far, including the probe that found F: empty.
  EXPECT_TRUE(opened.empty());
  // Listing again makes the new meaning the one chosen from.
  ASSERT_TRUE(r.openDevice("\\\\.\\F:", platform::OpenMode::Probe).ok());
  ASSERT_TRUE(r.openDevice("\\\\.\\F:", platform::OpenMode::ReadWriteShared).ok());
  EXPECT_EQ(opened.back().first, "/dev/loop0p1");
}

// Unmounting fails while files are open on a volume; writing under the live file system would
// have it write over the restored sectors afterwards.
TEST_F(ResolverTest, WritesAreRefusedWhileTheDeviceOrAPartitionOfItIsStillMounted) {
  auto r = resolver();
  ASSERT_TRUE(r.openDevice("\\\\.\\E:", platform::OpenMode::Probe).ok());
  ASSERT_TRUE(r.openDevice("\\\\.\\PhysicalDrive0", platform::OpenMode::Probe).ok());
  // Only the partition is mounted, and only after the probes, so the listing itself cannot have
  // seen it.
  mounted = {"loop1p1"};
  std::uint8_t sector[512] = {};
  auto volume = r.openDevice("\\\\.\\E:", platform::OpenMode::ReadWriteShared);
  ASSERT_TRUE(volume.ok());
  EXPECT_EQ(volume.value->writeAt(0, sector, sizeof sector).error, static_cast<platform::ErrorCode>(EBUSY));
  // The refusal has to last: a second write to the same handle must not slip through because the
  // first has already asked.
  EXPECT_EQ(volume.value->writeAt(512, sector, sizeof sector).error, static_cast<platform::ErrorCode>(EBUSY));
  // The last log belongs to this volume's handle; 0 shows that both writes were stopped before
  // they reached it.
  EXPECT_EQ(handles.back().writes, 0);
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
  // One question for two writes, and it names the disk, not loop1p1. The callback that answers for
  // a disk therefore has to take its partitions into account itself.
  EXPECT_EQ(mountChecks, std::vector<std::string>{"loop1"});
  EXPECT_EQ(handles.back().writes, 2);
}

}  // namespace
}  // namespace linuxplatform
