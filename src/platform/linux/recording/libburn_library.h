// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The libburn library of the process: initialised by the constructor, shut down by the
// destructor. libburn keeps one global drive table, so one object of this kind serves the whole
// process; every libburn call is made under its lock.
#include <mutex>
#include <string>

namespace linuxplatform {

class LibburnLibrary {
 public:
  LibburnLibrary();
  ~LibburnLibrary();
  LibburnLibrary(const LibburnLibrary&) = delete;
  LibburnLibrary& operator=(const LibburnLibrary&) = delete;

  // False when libburn could not start; every operation then fails with initFailure().
  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] static std::string initFailure();

  // Held around every libburn call.
  std::mutex& lock() { return mutex_; }

  // Caller holds the lock. Drops the messages queued so far, so that failureText() speaks only of
  // what follows.
  void dropMessages();
  // What libburn complained of since dropMessages(): the texts of its failure messages, one a
  // line, and whether it refused a job because a job on the drive was still going on.
  struct Complaint {
    std::string text;
    bool driveBusy = false;
    [[nodiscard]] bool any() const { return !text.empty() || driveBusy; }
  };
  // Caller holds the lock.
  Complaint takeComplaint();
  // Caller holds the lock. The complaint's text; fallback when libburn left none.
  std::string failureText(const std::string& fallback);

  // Caller holds the lock through guard. Runs start() (a drive scan, a grab, the start of a write
  // or an erase) again while libburn refuses it as busy: the worker of a job that has just ended
  // lingers a moment after the drive reads idle, and a refused start has done nothing. Returns
  // the complaint of the last run.
  template <class Start>
  Complaint startWhenFree(std::unique_lock<std::mutex>& guard, Start start) {
    for (int attempt = 0;; ++attempt) {
      dropMessages();
      start();
      Complaint complaint = takeComplaint();
      if (!complaint.driveBusy || attempt == kBusyRetries) return complaint;
      guard.unlock();
      pause();
      guard.lock();
    }
  }

 private:
  static constexpr int kBusyRetries = 100;
  static void pause();

  bool ready_ = false;
  std::mutex mutex_;
};

}  // namespace linuxplatform
