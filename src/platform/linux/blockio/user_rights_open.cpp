// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/user_rights_open.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/linux/session/process_spawn.h"

namespace linuxplatform {

namespace {

using Opened = platform::Result<int>;

platform::ErrorCode lastError() { return static_cast<platform::ErrorCode>(errno); }

// A signal can interrupt an open that has to wait, so EINTR is tried again. When this returns -1,
// errno is still the last open's, and both callers read it straight away.
int openRetrying(const char* path, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// In the child: takes on the user's ids (the supplementary groups first, while it still may),
// opens, and sends the error number with the descriptor, if any. The raw system calls change
// this one thread's credentials, which is all a child of fork has; nothing here allocates.
[[noreturn]] void openAsChild(int channel, const DesktopUser& user, const char* path, int flags, mode_t mode) {
  int error = 0;
  int fd = -1;
  // The uid goes last, because leaving root takes away the right to change groups. Setting the
  // real, effective and saved ids together leaves no way back to root, and if one call fails
  // nothing is opened.
  if (::syscall(SYS_setgroups, user.groups.size(), user.groups.data()) != 0 ||
      ::syscall(SYS_setresgid, user.gid, user.gid, user.gid) != 0 ||
      ::syscall(SYS_setresuid, user.uid, user.uid, user.uid) != 0) {
    // Zero would read as success in the parent, so a failure must carry some error number.
    error = errno != 0 ? errno : EPERM;
  } else {
    fd = openRetrying(path, flags, mode);
    if (fd < 0) error = errno;
  }
  // The error number goes out on success too: a descriptor needs some ordinary data to travel
  // with.
  iovec part{&error, sizeof error};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
  }
  // With MSG_NOSIGNAL a parent that is gone shows up as a failed send, not as SIGPIPE.
  const ssize_t sent = ::sendmsg(channel, &message, MSG_NOSIGNAL);
  ::_exit(sent == static_cast<ssize_t>(sizeof error) ? 0 : 1);
}

// The error number and the descriptor the child sent.
Opened receiveOpened(int channel) {
  int error = 0;
  iovec part{&error, sizeof error};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = -1;
  do {
    // Close-on-exec does not travel with a descriptor. It is set on arrival, so that no other
    // thread can fork and exec in between and leak it.
    got = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  // Zero bytes mean that the child ended without sending, which leaves errno meaningless; hence
  // EIO.
  if (got != static_cast<ssize_t>(sizeof error))
    return Opened::failure(got < 0 ? lastError() : platform::ErrorCode{EIO});
  int fd = -1;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
      std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    }
  }
  if (error != 0) {
    if (fd >= 0) ::close(fd);
    return Opened::failure(static_cast<platform::ErrorCode>(error));
  }
  // No error but no descriptor either, as when this process has no free descriptor slot to receive
  // it.
  if (fd < 0) return Opened::failure(EIO);
  return Opened::success(fd);
}

Opened openAs(const DesktopUser& user, const std::string& path, int flags, mode_t mode) {
  int channel[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) return Opened::failure(lastError());
  const pid_t child = ::fork();
  if (child < 0) {
    // The two closes may overwrite errno, so fork's error is saved first.
    const int error = errno;
    ::close(channel[0]);
    ::close(channel[1]);
    return Opened::failure(static_cast<platform::ErrorCode>(error));
  }
  if (child == 0) {
    ::close(channel[0]);
    openAsChild(channel[1], user, path.c_str(), flags | O_CLOEXEC, mode);
  }
  ::close(channel[1]);
  // The parent's copy of the child's end is closed before this wait. Otherwise a child that died
  // without sending would leave the parent blocked, its own copy holding the channel open.
  Opened opened = receiveOpened(channel[0]);
  ::close(channel[0]);
  int status = 0;
  // This only reaps the child, so that no zombie stays; the outcome already came through the
  // channel.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return opened;
}

}  // namespace

platform::Result<int> openWithUserRights(const std::string& path, int flags, mode_t mode) {
  if (const std::optional<DesktopUser> user = invokingDesktopUser()) return openAs(*user, path, flags, mode);
  const int fd = openRetrying(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) return Opened::failure(lastError());
  return Opened::success(fd);
}

}  // namespace linuxplatform
