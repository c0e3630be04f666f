// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/recording/libburn_library.h"

#include <libburn/libburn.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

namespace linuxplatform {

namespace {

// Messages of at least this severity are queued for failureText(); nothing is printed.
constexpr const char* kQueueSeverity = "SORRY";
// Caps the distinct lines one complaint keeps; further messages are still drained from the queue
// and can still set driveBusy.
constexpr std::size_t kMaxLines = 4;
// libburn's code for "A drive operation is still going on".
constexpr int kDriveBusyCode = 0x00020102;

}  // namespace

LibburnLibrary::LibburnLibrary() {
  ready_ = burn::burn_initialize() != 0;
  if (!ready_) return;
  std::string queue = kQueueSeverity;
  std::string print = "NEVER";
  std::string prefix = "libburn: ";
  burn::burn_msgs_set_severities(queue.data(), print.data(), prefix.data());
}

LibburnLibrary::~LibburnLibrary() {
  // burn_finish() may only follow a burn_initialize() that succeeded.
  if (!ready_) return;
  const std::lock_guard guard(mutex_);
  dropMessages();
  burn::burn_finish();
}

std::string LibburnLibrary::initFailure() { return "The optical recording library could not be started."; }

// Asking for severity NEVER matches no message, and libburn discards what it passes over in the
// search, so one call empties the queue and the outputs go unused.
void LibburnLibrary::dropMessages() {
  std::string never = "NEVER";
  int code = 0;
  int osErrno = 0;
  std::vector<char> text(BURN_MSGS_MESSAGE_LEN);
  std::array<char, 80> severity{};
  burn::burn_msgs_obtain(never.data(), &code, text.data(), &osErrno, severity.data());
}

LibburnLibrary::Complaint LibburnLibrary::takeComplaint() {
  std::string minimum = kQueueSeverity;
  Complaint complaint;
  std::vector<std::string> lines;
  std::vector<char> text(BURN_MSGS_MESSAGE_LEN);
  std::array<char, 80> severity{};
  int code = 0;
  int osErrno = 0;
  while (burn::burn_msgs_obtain(minimum.data(), &code, text.data(), &osErrno, severity.data()) == 1) {
    // Once set, the flag stays set whatever messages follow, because startWhenFree() decides on it
    // whether to try again.
    complaint.driveBusy = complaint.driveBusy || code == kDriveBusyCode;
    std::string line(text.data());
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    // A blank line counts as already seen and is skipped. Queued texts "A\n", "A " and "B" thus
    // give "A\nB".
    bool seen = line.empty();
    for (const auto& l : lines) seen = seen || l == line;
    if (!seen && lines.size() < kMaxLines) lines.push_back(line);
  }
  for (const auto& l : lines) complaint.text += (complaint.text.empty() ? "" : "\n") + l;
  return complaint;
}

// Reading empties the queue, so a second call in a row gets the fallback.
std::string LibburnLibrary::failureText(const std::string& fallback) {
  Complaint complaint = takeComplaint();
  return complaint.text.empty() ? fallback : complaint.text;
}

// startWhenFree() sleeps here with the lock released; its 100 retries add up to at least 2 seconds
// before it gives up.
void LibburnLibrary::pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace linuxplatform
