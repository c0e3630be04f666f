// SPDX-License-Identifier: GPL-3.0-or-later
// Root acting for a user (sudo, pkexec) reads and writes the user's files only as that user could,
// and never by a name someone else may change under it: the folder's owner swaps the image's name
// during a verified save (for a pipe, a link to a device, a link to the renamed file), and a
// restore is pointed at a link to a file only root may read, or at a pipe. Nothing is read that
// the user could not read, nothing hangs, and no name is verified that is not the file written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "linux_form_fixture.h"
#include "support/cli_process.h"
#include "support/loop_device.h"
#include "support/pattern_bytes.h"
#include "support/run_gate.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace linuxtests {
namespace {

namespace fs = std::filesystem;
using testsupport::LoopDevice;
using testsupport::ScopedEnv;

const std::string kCli = SEKTORO_CLI_PATH;
// The unprivileged user the program acts for, and who owns the folder: nobody, present on every
// system, so no user is made or left behind.
constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65534;

// Runs what in a child process with the user's ids, as another program of theirs would; whether
// it succeeded.
bool asUser(const std::function<bool()>& what) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool dropped = ::syscall(SYS_setgroups, 0, nullptr) == 0 &&
                         ::syscall(SYS_setresgid, kGroup, kGroup, kGroup) == 0 &&
                         ::syscall(SYS_setresuid, kUser, kUser, kUser) == 0;
    ::_exit(dropped && what() ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder of the test's own that belongs to the user.
class UserFolder {
 public:
  UserFolder() {
    if (::chown(folder_.path().c_str(), kUser, kGroup) != 0) throw std::runtime_error("chown");
  }
  [[nodiscard]] std::string file(const std::string& name) const { return folder_.file(name); }
  [[nodiscard]] std::string path() const { return folder_.path().string(); }

 private:
  testsupport::TempDir folder_{"sektoro-user"};
};

class FilesAsUserTest : public LinuxFormTest {};

// The swap comes after the first chunk reached the image, while the worker is held; the read-back
// reads the file the job made, finds it equal, and then refuses to call the name verified.
TEST_F(FilesAsUserTest, AVerifiedSaveWhoseNameIsSwappedReadsBackTheFileItWroteAndVerifiesNoName) {
  const ScopedEnv pkexec("PKEXEC_UID", nullptr);
  const ScopedEnv sudo("SUDO_UID", std::to_string(kUser).c_str());
  LoopDevice& source = makeLoop(16ull << 20);
  source.fillPattern(31);
  LoopDevice& other = makeLoop(16ull << 20);  // a device the user may not read
  other.fillPattern(32);
  const UserFolder folder;
  folders.push_back(folder.path());
  createAndShow();

  enum class Swap { Pipe, LinkToDevice, LinkToRenamed };
  const struct {
    const char* what;
    Swap swap;
  } cases[] = {{"a pipe", Swap::Pipe},
               {"a link to a device", Swap::LinkToDevice},
               {"a link to the renamed file", Swap::LinkToRenamed}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = folder.file("swapped" + std::to_string(++round) + ".dskraw");
    const std::string renamed = image + ".moved";
    dialogs.shown.clear();
    form->TabControl1.userSelect(0);
    form->refresh0.Click();
    ASSERT_TRUE(pickDisk(form->drive0, source));
    form->image0.Text = image;
    form->CheckBox2.Checked = true;
    ASSERT_TRUE(form->start0.Enabled.get());
    {
      testsupport::RunGate gate(form->thread0);
      form->start0.Click();
      ASSERT_TRUE(testsupport::serveUntil(application, [&gate]() { return gate.calls() >= 1; }));
      ASSERT_TRUE(asUser([&]() {
        if (::rename(image.c_str(), renamed.c_str()) != 0) return false;
        switch (c.swap) {
          case Swap::Pipe:
            return ::mkfifo(image.c_str(), 0666) == 0;
          case Swap::LinkToDevice:
            return ::symlink(other.path().c_str(), image.c_str()) == 0;
          case Swap::LinkToRenamed:
            return ::symlink(renamed.c_str(), image.c_str()) == 0;
        }
        return false;
      }));
      gate.open();
      waitForJobEnd();
    }
    const std::vector<std::string> texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("The image was written and read back equal, but the name " + image +
                                 " no longer leads to the file that was written",
                             0),
              0u)
        << texts[0];
    struct stat info {};
    EXPECT_NE(::lstat((image + ".sha256").c_str(), &info), 0) << "a checksum file was written";
    EXPECT_EQ(testsupport::fileContents(renamed), source.contents()) << "the file written is whole";
    EXPECT_EQ(other.contents(), testsupport::patternBytes(32, other.size()));
  }
  EXPECT_TRUE(refused.empty());
}

// A restore as root for the user opens its image as the user would: a link to a file of theirs is
// followed, one to a file only root may read is refused as it is refused to them, and a pipe is
// refused at once instead of waited on. The target keeps its bytes when refused.
TEST_F(FilesAsUserTest, ARestoreOpensItsImageWithTheUsersRightsAndOnlyAPlainFile) {
  const ScopedEnv pkexec("PKEXEC_UID", nullptr);
  const ScopedEnv sudo("SUDO_UID", std::to_string(kUser).c_str());
  LoopDevice& target = makeLoop(8ull << 20);
  const UserFolder folder;
  const std::vector<std::uint8_t> secret = testsupport::patternBytes(41, target.size());
  const std::string rootOnly = target.folder() + "/root-only.img";  // 0600, root's, in root's folder
  testsupport::writeFile(rootOnly, secret);
  ASSERT_EQ(::chmod(rootOnly.c_str(), 0600), 0);
  const std::vector<std::uint8_t> theirs = testsupport::patternBytes(42, target.size());
  const std::string readable = folder.file("theirs.img");
  testsupport::writeFile(readable, theirs);
  ASSERT_EQ(::chown(readable.c_str(), kUser, kGroup), 0);
  fs::create_symlink(rootOnly, folder.file("secret-link.img"));
  fs::create_symlink(readable, folder.file("theirs-link.img"));
  ASSERT_EQ(::mkfifo(folder.file("pipe.img").c_str(), 0666), 0);

  const struct {
    const char* what;
    std::string image;
    const char* refusal;  // nullptr: restored
  } cases[] = {
      {"a link to a file only root may read", folder.file("secret-link.img"), "Permission denied"},
      {"a pipe", folder.file("pipe.img"), "not a plain file"},
      {"a link to a file of theirs", folder.file("theirs-link.img"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    target.fillPattern(43);
    testsupport::ChildProcess run({kCli, "--yes", "restore", c.image, target.path()});
    const int code = run.wait(std::chrono::seconds(60));
    ASSERT_NE(code, -1) << "the restore hung";
    if (c.refusal == nullptr) {
      EXPECT_EQ(code, 0) << run.error();
      EXPECT_EQ(target.contents(), theirs);
      continue;
    }
    EXPECT_NE(code, 0);
    EXPECT_NE(run.error().find(c.refusal), std::string::npos) << run.error();
    EXPECT_EQ(target.contents(), testsupport::patternBytes(43, target.size()));
  }
}

}  // namespace
}  // namespace linuxtests
