// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A process of the test's own that holds a device until the test lets it go (by closing its
// input, as the destructor does): exclusively, as any program may, or by a command it runs that
// prints "ready" once it holds it (a mount in a mount namespace of its own).
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class HolderProcess {
 public:
  // Holds path open with O_EXCL.
  static std::vector<std::string> exclusive(const std::string& path) { return {kExclusive, path}; }
  // Mounts device at point (a folder that exists) in a mount namespace of its own: it is mounted
  // there only, not here.
  static std::vector<std::string> mountedElsewhere(const std::string& device, const std::string& point) {
    return {"unshare",
            "-m",
            "--propagation",
            "private",
            "sh",
            "-c",
            "mount " + device + " " + point + " && echo ready && cat >/dev/null"};
  }

  // argv: exclusive(path), or a command to run. Waits until it says it holds the device.
  explicit HolderProcess(const std::vector<std::string>& argv);
  ~HolderProcess();
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;

  // Whether it said it holds the device.
  [[nodiscard]] bool ready() const { return ready_; }
  // Whether it still runs, and so still holds the device: asked after the job, it tells a holder
  // that let go early (a fault of the test's) from a refusal that did not hold.
  [[nodiscard]] bool stillHolds();

 private:
  static constexpr const char* kExclusive = "\x01exclusive";

  pid_t pid_ = -1;
  int toChild_ = -1;
  bool ready_ = false;
  bool ended_ = false;
};

}  // namespace testsupport
