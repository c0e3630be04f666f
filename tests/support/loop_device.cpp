// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/loop_device.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

// Makes a block device out of a temporary file by running the system's own tools, and removes it
// with everything built on it. runCommand() starts each tool and collects its output; mustRun()
// turns a failure into an exception. Partitions, mounts and swap areas are noted in members as
// they are made, and the destructor works through those notes from the top layer down: swap,
// mounts, partitions, the loop device, then the files. The free functions at the end read and
// write whole files or devices.
extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void mustRun(const std::vector<std::string>& argv) {
  if (!runCommand(argv).ok) throw std::runtime_error("command failed: " + argv.front());
}

}  // namespace

// input is the path of a file to read as standard input, not the text itself; when empty, the
// child keeps the caller's. Only standard output is collected. ok stays false when the command
// cannot be started, exits with another code than 0 or dies by a signal.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy on standard output stays open across exec, while both original ends close there by
  // O_CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (!input.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process kept its own write end open, the read loop below would never see the end of
  // the output.
  close(out[1]);
  CommandResult result;
  if (spawned != 0) {
    close(out[0]);
    return result;
  }
  char buffer[4096];
  for (;;) {
    // All output is read before the wait: a command that fills the pipe would block, and waiting
    // for it first would never end.
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

std::string loopDevicesUnavailable() {
  if (geteuid() != 0) return "loop devices need root";
  if (!fs::exists("/dev/loop-control")) return "this machine has no loop devices (/dev/loop-control missing)";
  // Looks in the usual folders by name, whatever PATH holds; the first tool missing from all four
  // is the reason given.
  for (const char* tool : {"losetup", "partx", "sfdisk", "mkfs.ext4", "mkfs.vfat", "mount"}) {
    bool found = false;
    for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
      found = found || access((std::string(dir) + tool).c_str(), X_OK) == 0;
    if (!found) return std::string(tool) + " is not installed";
  }
  return {};
}

LoopDevice::LoopDevice(std::uint64_t size, std::uint32_t sectorSize) : size_(size) {
  char pattern[] = "/tmp/sektoro-loop-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  backing_ = folder_ + "/disk.img";
  { std::ofstream file(backing_, std::ios::binary); }
  // Growing the empty file gives a disk of zeros that takes up hardly any space until it is
  // written.
  fs::resize_file(backing_, size);
  const auto attached =
      runCommand({"losetup", "--find", "--show", "--sector-size", std::to_string(sectorSize), backing_});
  path_ = trimmed(attached.output);
  if (!attached.ok || !path_.starts_with("/dev/loop")) {
    // The destructor does not run after a throw from here, so the folder is removed by hand.
    fs::remove_all(folder_);
    throw std::runtime_error("losetup could not attach a loop device");
  }
  // Drops the five characters of "/dev/": "/dev/loop7" becomes "loop7", the name used under
  // /sys/block.
  name_ = path_.substr(5);
}

LoopDevice::~LoopDevice() {
  for (const std::string& swap : swaps_) {
    if (swapsTo(swap)) runCommand({"swapoff", swap});
  }
  // Last mounted, first unmounted, so a mount inside another one is gone before the outer one. The
  // check skips those a test has already unmounted and those whose mount failed.
  for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
    if (isMounted(*it)) ::umount2(it->c_str(), 0);
  }
  for (const std::string& made : madeElsewhere_) {
    // Only once nothing is mounted in it: a removal must never reach into a file system.
    std::error_code ignored;
    if (!isMounted(made + "/mnt")) fs::remove_all(made, ignored);
  }
  // Partitions added by partx outlive the detach otherwise, and the next test given this device
  // would find them. One still open (a mount in another mount namespace, which the kernel takes
  // down only after that namespace's last process ended) cannot be deleted yet: again until it can.
  if (partitioned_) {
    for (int i = 0; i < 100 && hasPartitions(); ++i) {
      if (i > 0) ::usleep(100000);
      runCommand({"partx", "-d", path_});
    }
  }
  runCommand({"losetup", "-d", path_});
  // While another process (a scan elsewhere on the machine) has the device open, the kernel only
  // marks it to be cleared at the last close: wait for that, so the device is really gone when
  // the test goes on.
  const std::string backingAttribute = "/sys/block/" + name_ + "/loop/backing_file";
  // The attribute exists only while a file is attached; the wait ends after about 5 s in any case.
  for (int i = 0; i < 100 && fs::exists(backingAttribute); ++i) ::usleep(50000);
  if (partitioned_) {
    // Removes partition nodes still left in /dev, numbers 1 to 16; a missing one is no error.
    for (int i = 1; i <= 16; ++i) {
      std::error_code ignored;
      fs::remove(partitionPath(i), ignored);
    }
  }
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// Partitions appear as subfolders of the disk in sysfs, such as loop7p1 under loop7. If the folder
// cannot be read, the answer is no.
bool LoopDevice::hasPartitions() const {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/block/" + name_, error)) {
    if (entry.path().filename().string().starts_with(name_ + "p")) return true;
  }
  return false;
}

void LoopDevice::partition(const std::string& sfdiskScript) {
  const std::string script = folder_ + "/layout.sfdisk";
  // The temporary stream closes at the end of this statement, so the script is fully written
  // before sfdisk reads it.
  std::ofstream(script) << sfdiskScript;
  // Set before the tools run, so the destructor also cleans up after a partitioning that failed
  // halfway.
  partitioned_ = true;
  if (!runCommand({"sfdisk", "--quiet", "--no-reread", "--no-tell-kernel", path_}, script).ok) {
    throw std::runtime_error("sfdisk could not partition " + path_);
  }
  // The kernel here does not rescan loop devices itself.
  mustRun({"partx", "--add", path_});
}

// A disk name that ends in a digit gets a "p" before the number: loop7 and 1 give loop7p1.
std::string LoopDevice::partitionName(int index) const { return name_ + "p" + std::to_string(index); }
std::string LoopDevice::partitionPath(int index) const { return "/dev/" + partitionName(index); }

void LoopDevice::makeFileSystem(const std::string& devPath, const std::string& type, const std::string& label) {
  if (type == "vfat") {
    mustRun({"mkfs.vfat", "-n", label, devPath});
  } else if (type == "ext4") {
    // Tables and journal written now: no background thread of the kernel's writes to the device
    // later, while a test compares its bytes.
    mustRun({"mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0", "-L", label, devPath});
  } else {
    // Other types must have a mkfs tool that takes -q, -F and -L.
    mustRun({"mkfs." + type, "-q", "-F", "-L", label, devPath});
  }
}

std::string LoopDevice::mount(const std::string& devPath, const std::string& parent) {
  // Numbered by the mounts made so far: mnt0, then mnt1, so each mount has its own folder.
  std::string point = folder_ + "/mnt" + std::to_string(mounts_.size());
  if (!parent.empty()) {
    std::string pattern = parent + "/sektoro-mnt-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder in " + parent);
    madeElsewhere_.push_back(pattern);
    // The destructor looks for a mount at exactly this "/mnt" inside the made folder before it
    // removes that folder, so the two names must agree.
    point = pattern + "/mnt";
  }
  fs::create_directories(point);
  // Noted before the mount is tried, since the destructor asks the kernel what is really mounted.
  // swapOn() does the same with its list.
  mounts_.push_back(point);
  mustRun({"mount", devPath, point});
  return point;
}

void LoopDevice::swapOn(const std::string& devPath) {
  mustRun({"mkswap", devPath});
  swaps_.push_back(devPath);
  mustRun({"swapon", devPath});
}

bool LoopDevice::swapsTo(const std::string& devPath) {
  std::ifstream in("/proc/swaps");
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    // The blank after the name keeps /dev/loop1 from matching the line of /dev/loop10.
    if (line.rfind(devPath + " ", 0) == 0 || line.rfind(devPath + "\t", 0) == 0) return true;
  }
  return false;
}

bool LoopDevice::isMounted(const std::string& mountPoint) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  // The spaces on both sides make it match a whole field, so mnt1 is not found in mnt10.
  const std::string needle = " " + mountPoint + " ";
  while (std::getline(in, line)) {
    if (line.find(needle) != std::string::npos) return true;
  }
  return false;
}

void LoopDevice::fillPattern(std::uint32_t seed) {
  const auto bytes = patternBytes(seed, size_);
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path_ + " to fill it");
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so each round goes on from where the last one
    // stopped.
    const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  // Forces the pattern out to the device, so a failed write shows up here and not later in a test.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (done != bytes.size() || !synced) throw std::runtime_error("cannot fill " + path_);
}

std::vector<std::uint8_t> LoopDevice::contents() const { return fileContents(path_); }

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives an empty vector when the path cannot be opened, and the bytes read so far when a read
// fails, so callers should compare the size too. Reading to the end instead of asking for a size
// lets it serve block devices as well as files.
std::vector<std::uint8_t> fileContents(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  std::uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace testsupport
