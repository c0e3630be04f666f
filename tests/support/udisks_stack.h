// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// udisks2 as a desktop has it, on a system bus of the test's own: udevd (unless one runs already),
// a dbus-daemon with the system bus's policies on a socket in the test's folder, polkitd and
// udisksd, and an unprivileged user whom a polkit rule lets use udisks2 without a password (or,
// asked for, no rule: polkit then refuses that user). All of it is started here and stopped by the
// destructor, by process id, also when the test fails; the user, the rule and the copies of the
// programs the user runs are removed with it. Needs root.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/loop_device.h"

namespace testsupport {

class UdisksStack {
 public:
  // Why the stack cannot run on this machine, or empty when it can.
  static std::string unavailable();

  enum class Polkit {
    AllowsUser,  // a rule lets the test user do everything of udisks2's without a password
    NoRule,      // polkit's defaults: with no agent to ask for a password, the user is refused
  };

  // Throws std::runtime_error saying what did not start (what did is stopped again).
  explicit UdisksStack(Polkit polkit = Polkit::AllowsUser);
  ~UdisksStack();
  UdisksStack(const UdisksStack&) = delete;
  UdisksStack& operator=(const UdisksStack&) = delete;

  [[nodiscard]] const std::string& busAddress() const { return busAddress_; }
  [[nodiscard]] uid_t uid() const { return uid_; }
  [[nodiscard]] gid_t gid() const { return gid_; }
  // A folder that belongs to the test user (its home and runtime folder), removed with the stack.
  [[nodiscard]] const std::string& userFolder() const { return userFolder_; }

  // Waits until udisks2 shows the block device at path (new devices reach it through udev).
  [[nodiscard]] bool waitForDevice(const std::string& path) const;
  // A copy of the program at path that the test user can run, in the stack's folder: the build
  // may lie where that user may not enter (a clone in a home or mktemp folder of mode 0700).
  [[nodiscard]] std::string reachable(const std::string& program);
  // Runs argv as the test user with a bare environment: the private system bus, and the user's
  // folder as home and runtime folder.
  [[nodiscard]] CommandResult runAsUser(const std::vector<std::string>& argv) const;

 private:
  void stop();
  pid_t spawn(const std::vector<std::string>& argv, const std::string& log);
  [[nodiscard]] bool waitForName(const std::string& name) const;

  std::string folder_;
  std::string userFolder_;
  std::string busAddress_;
  std::string userName_;
  std::string ruleFile_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool userMade_ = false;
  std::vector<pid_t> started_;  // in the order started; stopped in reverse
};

}  // namespace testsupport
