// SPDX-License-Identifier: GPL-3.0-or-later
// Every way a copy runs, against every way storage fails under it: sektoro-cli, as a process, on
// loop devices over a FUSE file system that fails where the case says. A failure is never a
// success: no completion, no "Verified", an exit code that is not 0, the failure's own text, and a
// disk target whose first and last MiB are zero.
//
// A new way to copy (a path, a source or target kind, an I/O mode) is a row of kPaths; a new way
// to fail is a row of kFaults. Every pair runs.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/faulty_storage.h"
#include "support/loop_device.h"
#include "support/pattern_bytes.h"
#include "support/udisks_stack.h"

namespace {

using testsupport::FaultyStorage;
using testsupport::UdisksStack;

const std::string kCli = SEKTORO_CLI_PATH;
const std::string kFuse = SEKTORO_FAULTY_FUSE_PATH;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kDiskBytes = 48 * kMiB;
// The faults lie in the middle: what comes after them still works, so only the copy's own checks
// can tell that it failed.
constexpr std::uint64_t kFaultFrom = 20 * kMiB;
constexpr std::uint64_t kFaultTo = 24 * kMiB;

enum class Job { Save, Restore };
enum class Who { Root, UserThroughUdisks };
enum class ImageKind { Raw, Zstd };

struct CopyPath {
  const char* name;
  Job job;
  Who who;
  bool verify;
  ImageKind image;
  bool rescue = false;  // --rescue: a read that fails is no end, so its faults end incomplete
};

// A save's image is raw and sparse unless it is named .zst; a restore reads either kind.
constexpr CopyPath kPaths[] = {
    {"restore as root, direct I/O", Job::Restore, Who::Root, false, ImageKind::Raw},
    {"restore as root, verified", Job::Restore, Who::Root, true, ImageKind::Raw},
    {"restore of a zstd image as root", Job::Restore, Who::Root, false, ImageKind::Zstd},
    {"restore as the user through udisks2 (buffered)", Job::Restore, Who::UserThroughUdisks, false, ImageKind::Raw},
    {"restore as the user through udisks2, verified", Job::Restore, Who::UserThroughUdisks, true, ImageKind::Raw},
    {"save as root into a sparse raw image", Job::Save, Who::Root, false, ImageKind::Raw},
    {"save as root, verified", Job::Save, Who::Root, true, ImageKind::Raw},
    {"save as root into a zstd image", Job::Save, Who::Root, false, ImageKind::Zstd},
    {"save as the user through udisks2", Job::Save, Who::UserThroughUdisks, false, ImageKind::Raw},
    {"rescue as root into a sparse raw image", Job::Save, Who::Root, false, ImageKind::Raw, true},
};

enum class Where { Source, Target };

struct Fault {
  const char* name;
  Where where;
  std::string rule;
  int error;  // the system's text for it is what the job must end with
};

std::string range(const char* op, int error) {
  return std::string(op) + ":" + std::to_string(kFaultFrom) + ":" + std::to_string(kFaultTo) + ":" +
         std::to_string(error);
}

const std::vector<Fault>& faults() {
  static const std::vector<Fault> all = {
      {"a write fails with EIO in the middle", Where::Target, range("write", EIO), EIO},
      {"a write fails with ENOSPC in the middle", Where::Target, range("write", ENOSPC), ENOSPC},
      {"a read fails in the middle", Where::Source, range("read", EIO), EIO},
      {"the source is gone in the middle", Where::Source, "gone:read:" + std::to_string(kFaultFrom), EIO},
      {"the target is gone in the middle", Where::Target, "gone:write:" + std::to_string(kFaultFrom), EIO},
  };
  return all;
}

struct JobRun {
  bool exitedZero = true;
  int code = -1;  // as root; the user's rows tell only whether it was 0
  std::string said;
};

class FaultMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testsupport::faultyStorageUnavailable(kFuse); !why.empty()) GTEST_SKIP() << why;
  }

  // The udisks2 stack for the user's rows, started once; nullptr where it cannot run here.
  UdisksStack* stack() {
    if (!stackTried_) {
      stackTried_ = true;
      stackUnavailable_ = UdisksStack::unavailable();
      if (stackUnavailable_.empty()) stack_ = std::make_unique<UdisksStack>();
    }
    return stack_.get();
  }

  JobRun runCli(const CopyPath& path, const std::vector<std::string>& args) {
    std::vector<std::string> argv{kCli, "--yes"};
    if (path.verify) argv.emplace_back("--verify");
    argv.insert(argv.end(), args.begin(), args.end());
    if (path.who == Who::Root) {
      const testsupport::CliRun run = testsupport::runProcess(argv);
      return {run.code == 0, run.code, run.output + run.error};
    }
    // What it says goes to standard error: caught with its standard output.
    std::vector<std::string> user{"sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
    user.insert(user.end(), argv.begin(), argv.end());
    const testsupport::CommandResult run = stack_->runAsUser(user);
    return {run.ok, -1, run.output};
  }

  std::unique_ptr<UdisksStack> stack_;
  bool stackTried_ = false;
  std::string stackUnavailable_;
};

std::vector<std::uint8_t> bytesAt(const std::vector<std::uint8_t>& all, std::uint64_t offset, std::uint64_t count) {
  return {all.begin() + static_cast<std::ptrdiff_t>(offset), all.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

TEST_F(FaultMatrixTest, EveryFaultOnEveryPathFailsWithItsTextAndNeverAsASuccess) {
  int ran = 0;
  for (const CopyPath& path : kPaths) {
    if (path.who == Who::UserThroughUdisks && stack() == nullptr) {
      ADD_FAILURE() << path.name << ": the udisks2 stack cannot run here: " << stackUnavailable_;
      continue;
    }
    // The user's copies keep their files where the user may enter.
    const std::string parent =
        path.who == Who::Root ? std::filesystem::temp_directory_path().string() : stack_->userFolder();
    for (const Fault& fault : faults()) {
      SCOPED_TRACE(std::string(path.name) + " / " + fault.name);
      const std::vector<std::string> none;
      const std::vector<std::string> sourceRules = fault.where == Where::Source ? std::vector{fault.rule} : none;
      const std::vector<std::string> targetRules = fault.where == Where::Target ? std::vector{fault.rule} : none;
      FaultyStorage source(kFuse, sourceRules, parent);
      FaultyStorage target(kFuse, targetRules, parent);
      const std::string imageName = path.image == ImageKind::Zstd ? "image.dskraw.zst" : "image.dskraw";
      JobRun run;
      if (path.job == Job::Restore) {
        const std::vector<std::uint8_t> image = testsupport::patternBytes(7, kDiskBytes);
        testsupport::writeFile(source.stored("image.dskraw"), image);
        if (path.image == ImageKind::Zstd) {
          ASSERT_TRUE(testsupport::runCommand(
                          {"zstd", "-q", "-1", "--rm", source.stored("image.dskraw"), "-o", source.stored(imageName)})
                          .ok);
        }
        std::filesystem::permissions(source.stored(imageName), std::filesystem::perms::owner_read |
                                                                   std::filesystem::perms::owner_write |
                                                                   std::filesystem::perms::others_read);
        // The disk holds something before: the ends must be zero after, not merely unwritten.
        target.makeFile("disk", kDiskBytes, 3);
        const std::string disk = target.attachLoop("disk");
        if (path.who == Who::UserThroughUdisks) {
          ASSERT_TRUE(stack_->waitForDevice(disk));
        }
        run = runCli(path, {"restore", source.served(imageName), disk});
        const std::vector<std::uint8_t> after = testsupport::fileContents(target.stored("disk"));
        ASSERT_EQ(after.size(), kDiskBytes);
        // A job refused before it wrote (a compressed image is measured whole first) leaves the
        // disk as it was; one that wrote leaves both ends zero.
        if (after != testsupport::patternBytes(3, kDiskBytes)) {
          EXPECT_EQ(bytesAt(after, 0, kMiB), std::vector<std::uint8_t>(kMiB, 0)) << "the disk's first MiB";
          EXPECT_EQ(bytesAt(after, kDiskBytes - kMiB, kMiB), std::vector<std::uint8_t>(kMiB, 0)) << "its last MiB";
        }
      } else {
        source.makeFile("disk", kDiskBytes, 5);
        const std::string disk = source.attachLoop("disk");
        if (path.who == Who::UserThroughUdisks) {
          ASSERT_TRUE(stack_->waitForDevice(disk));
        }
        std::vector<std::string> args{"save", disk, target.served(imageName)};
        if (path.rescue) args.insert(args.begin() + 1, "--rescue");
        run = runCli(path, args);
      }
      ++ran;
      EXPECT_FALSE(run.exitedZero) << run.said;
      EXPECT_EQ(run.said.find("completed successfully"), std::string::npos) << run.said;
      EXPECT_EQ(run.said.find("Verified"), std::string::npos) << run.said;
      if (path.rescue && fault.where == Where::Source) {
        // A rescue goes on past what does not read and says what it could not read.
        EXPECT_EQ(run.code, 5) << run.said;
        EXPECT_NE(run.said.find("The image is incomplete"), std::string::npos) << run.said;
        continue;
      }
      // Buffered writes to a block device come back from the kernel's write-back as EIO whatever
      // the device said.
      const bool buffered = path.who == Who::UserThroughUdisks && path.job == Job::Restore;
      const int error = buffered && fault.where == Where::Target ? EIO : fault.error;
      EXPECT_NE(run.said.find(std::strerror(error)), std::string::npos)
          << "expected \"" << std::strerror(error) << "\" in: " << run.said;
    }
  }
  EXPECT_EQ(ran, static_cast<int>(std::size(kPaths) * faults().size()));
}

}  // namespace
