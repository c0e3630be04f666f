// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/process_spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace linuxplatform {
namespace {

namespace fs = std::filesystem;

// Starts real small programs and judges them by the files they leave behind. spawnDetached does
// not hand back an exit status, so appears polls for a file every 10 ms, up to 500 times or about
// five seconds. A test that expects a file to be absent first waits for one that must come, which
// proves the program has run. runAndWait, by contrast, is checked by the status it returns.
bool appears(const fs::path& path) {
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ProcessSpawnTest, AnArgumentReachesTheProgramAsOneArgumentWithoutAShell) {
  const testsupport::TempDir temp("sektoro-spawn");
  const fs::path& dir = temp.path();
  // A shell would split this, run the second command and expand the variable.
  const std::string name = "a b; touch injected $HOME 'q'";
  ASSERT_TRUE(spawnDetached({"touch", (dir / name).string()}, std::nullopt));
  EXPECT_TRUE(appears(dir / name));
  EXPECT_FALSE(fs::exists(dir / "injected"));
  // A command split off by a shell would create the file in the working directory and not in the
  // temporary one, so both places are checked.
  EXPECT_FALSE(fs::exists("injected"));
}

// Run as root on behalf of a desktop user, a program we start (the browser) runs as that user.
TEST(ProcessSpawnTest, RunsAsTheInvokingUserWhenRootActsForThem) {
  // Only root may start a program under another user's id.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
  const char* before = std::getenv("PKEXEC_UID");
  // Copied because setenv may invalidate the pointer that getenv gave.
  const std::string saved = before != nullptr ? before : "";
  ::setenv("PKEXEC_UID", std::to_string(nobody->pw_uid).c_str(), 1);
  const auto user = invokingDesktopUser();
  // The variable is put back before any assertion, since a failing ASSERT leaves the test at once
  // and later tests would see the changed value.
  if (before != nullptr) {
    ::setenv("PKEXEC_UID", saved.c_str(), 1);
  } else {
    ::unsetenv("PKEXEC_UID");
  }
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->uid, nobody->pw_uid);
  EXPECT_EQ(user->name, "nobody");

  const testsupport::TempDir temp("sektoro-asuser");
  const fs::path& dir = temp.path();
  // The folder belongs to root; without write and search permission for others, nobody could not
  // create the file in it.
  fs::permissions(dir, fs::perms::all);
  ASSERT_TRUE(spawnDetached({"touch", (dir / "made").string()}, user));
  ASSERT_TRUE(appears(dir / "made"));
  struct stat info {};
  ASSERT_EQ(::stat((dir / "made").c_str(), &info), 0);
  // A new file belongs to the effective user of the process that made it, so the owner shows who
  // ran touch.
  EXPECT_EQ(info.st_uid, nobody->pw_uid);
}

// A started program (the browser) gets none of our descriptors: a device or drive held open
// without close-on-exec stays ours.
TEST(ProcessSpawnTest, AStartedProgramInheritsNoDescriptorButTheStandardThree) {
  const testsupport::TempDir temp("sektoro-fds");
  const fs::path& dir = temp.path();
  const int held = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC, as libburn's drive
  ASSERT_GE(held, 0);
  // A fixed, high number lets the script name the descriptor, and dup2 leaves the copy without
  // close-on-exec.
  ASSERT_EQ(::dup2(held, 57), 57);
  // $$ is the process id of the shell, which is the started program itself. It makes one file or
  // the other, so a result appears in both cases.
  const std::string script = "if [ -e /proc/$$/fd/57 ]; then touch " + (dir / "inherited").string() + "; else touch " +
                             (dir / "closed").string() + "; fi";
  ASSERT_TRUE(spawnDetached({"sh", "-c", script}, std::nullopt));
  EXPECT_TRUE(appears(dir / "closed"));
  EXPECT_FALSE(fs::exists(dir / "inherited"));
  ::close(57);
  ::close(held);
}

TEST(ProcessSpawnTest, AProgramThatIsNotThereIsReported) {
  EXPECT_FALSE(spawnDetached({"sektoro-no-such-program"}, std::nullopt));
  EXPECT_FALSE(spawnDetached({}, std::nullopt));
  // nullopt means that the program never ran, which differs from any exit status.
  EXPECT_EQ(runAndWait({"sektoro-no-such-program"}), std::nullopt);
  EXPECT_FALSE(findInPath("sektoro-no-such-program"));
  EXPECT_TRUE(findInPath("sh"));
}

TEST(ProcessSpawnTest, RunAndWaitGivesTheExitStatus) {
  EXPECT_EQ(runAndWait({"true"}), 0);
  // A non-zero status comes back as the plain number 3, not in the packed form that waitpid gives.
  EXPECT_EQ(runAndWait({"sh", "-c", "exit 3"}), 3);
}

}  // namespace
}  // namespace linuxplatform
