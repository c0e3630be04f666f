// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/faulty_storage.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/loop_device.h"
#include "support/pattern_bytes.h"

// Puts a folder behind a FUSE process that injects faults and takes it down again in reverse
// order. The constructor starts the program with the stored folder, the mount point and the rules,
// then polls until the mount appears. Files are made in the stored folder while loop devices are
// attached through the served one, so the faults meet the copy and not the setup. The pid, the
// mounted flag and the list of loop devices tell undo() what is left to take down.
extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

namespace {

constexpr long kFuseSuperMagic = 0x65735546;

// Until the program has mounted, the path is a plain folder of the file system around it, so the
// type found there tells whether it is served yet. A failing statfs counts as not mounted.
bool isFuseMount(const std::string& path) {
  struct statfs info {};
  return ::statfs(path.c_str(), &info) == 0 && info.f_type == kFuseSuperMagic;
}

}  // namespace

std::string faultyStorageUnavailable(const std::string& program) {
  if (const std::string loops = loopDevicesUnavailable(); !loops.empty()) return loops;
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "this machine has no FUSE (/dev/fuse)";
  if (::access(program.c_str(), X_OK) != 0) return program + " was not built";
  for (const char* tool : {"/usr/bin/fusermount3", "/bin/fusermount3"}) {
    if (::access(tool, X_OK) == 0) return {};
  }
  return "fusermount3 is not installed";
}

FaultyStorage::FaultyStorage(const std::string& program, const std::vector<std::string>& rules,
                             const std::string& parent)
    : dir_("sektoro-faulty", parent) {
  // Others may pass through to the served folder (a copy run as a test user).
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  backing_ = dir_.file("stored");
  mountPoint_ = dir_.file("served");
  fs::create_directory(backing_);
  fs::create_directory(mountPoint_);
  // The served folder is the stored one's: anyone may make files in it (a save as a test user).
  fs::permissions(backing_, fs::perms::all);
  std::vector<std::string> argv{program, backing_, mountPoint_};
  argv.insert(argv.end(), rules.begin(), rules.end());
  std::vector<char*> args;
  // The pointers lead into argv's strings, so argv must stay unchanged until the spawn is done.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, args.data(), environ) != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + program);
  }
  // Polls for up to 5 s (200 times 25 ms), and stops early when the program has already ended, as
  // it does on a bad rule.
  for (int i = 0; i < 200 && !isFuseMount(mountPoint_); ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error(program + " ended before it mounted");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  mounted_ = isFuseMount(mountPoint_);
  if (!mounted_) {
    // A constructor that throws gets no destructor call, so the process must be ended here.
    // mounted_ is still false, so undo() skips the unmount.
    undo();
    throw std::runtime_error(program + " did not mount " + mountPoint_);
  }
}

FaultyStorage::~FaultyStorage() { undo(); }

void FaultyStorage::undo() {
  // Loop devices go first: each holds a served file open, which would keep the mount busy.
  for (auto loop = loops_.rbegin(); loop != loops_.rend(); ++loop) runCommand({"losetup", "-d", *loop});
  loops_.clear();
  if (mounted_) {
    // A loop device lets go of its file a moment after it is detached.
    for (int i = 0; i < 100 && !runCommand({"fusermount3", "-u", mountPoint_}).ok; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Still mounted after about 5 s of tries: a lazy unmount takes it out of the tree at once.
    if (isFuseMount(mountPoint_)) runCommand({"umount", "-l", mountPoint_});
    mounted_ = false;
  }
  if (pid_ > 0) {
    int status = 0;
    bool ended = false;
    // The program gets about 2 s (100 times 20 ms) to end by itself after the unmount before it is
    // killed.
    for (int i = 0; i < 100 && !ended; ++i) {
      ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
  }
}

void FaultyStorage::makeFile(const std::string& name, std::uint64_t size, std::uint32_t seed, bool zeros) const {
  std::vector<std::uint8_t> bytes(size, 0);
  if (!zeros) bytes = patternBytes(seed, size);
  writeFile(stored(name), bytes);
  fs::permissions(stored(name),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

std::string FaultyStorage::attachLoop(const std::string& name) {
  const CommandResult attached = runCommand({"losetup", "--find", "--show", "--direct-io=on", served(name)});
  std::string path = attached.output;
  while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
  if (!attached.ok || path.empty()) throw std::runtime_error("cannot attach a loop device over " + served(name));
  loops_.push_back(path);
  return path;
}

}  // namespace testsupport
