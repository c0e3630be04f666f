// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module recording: the burn of an ISO file onto a disc, with the read-back that verifies it, and
// the quick erase of a disc (erase_session.h).
//
// Owns, privately, the running burn: its request, its cancel token, the write speed. It takes and
// returns plain values (the recorder's id, the ISO's path, a tick, an outcome), asks nothing and
// shows nothing: whoever runs it (the window, the command line) asks the questions before begin()
// and turns what its observer is told into boxes or lines. The main thread is reached through the
// MainThread handed in.
// May include: its own folder and the port headers; neither ui/, cli/ nor another subsystem, nor
// the window's controls or its worker component.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/cancel_token.h"
#include "platform/device_io.h"
#include "platform/hashing.h"
#include "platform/main_thread.h"
#include "platform/outcome.h"
#include "platform/recording.h"
#include "recording/outcome_text.h"

namespace recording {

// What a Start asks before a burn: a recorder with a medium to write, then whether an image larger
// than the disc's free space should be burnt all the same.
enum class BurnQuestion { None, SelectDisc, SourceBigger };
[[nodiscard]] BurnQuestion questionBeforeBurn(bool discChosen, std::int64_t imageBytes, std::int64_t freeBytes);

// What the one who runs a burn is told. Every call is made on the main thread; the burn's thread
// waits for each but readBack().
class BurnObserver {
 public:
  // Once the burn has completed: whether Verify is wanted now.
  [[nodiscard]] virtual bool verifyWanted() = 0;
  // The read-back's progress: sectors of total compared. The first call comes as it begins, and
  // later ones only when the bar's position moves.
  virtual void readBack(std::int64_t sectors, std::int64_t total) = 0;
  // The burn was written but the verify asked for could not be made; before burnFinished.
  virtual void notVerified(Unverified why) = 0;
  // How the burn ended, after the disc has come out and before the burn's thread ends.
  virtual void burnFinished(const platform::Outcome& outcome) = 0;

 protected:
  ~BurnObserver() = default;
};

class BurnSession {
 public:
  // files and hashing serve the verify: the ISO file read again and both sides hashed.
  BurnSession(platform::RecordingService& service, platform::DeviceIo& files, platform::Hashing& hashing,
              platform::MainThread& mainThread, BurnObserver& observer, std::string clientName);
  BurnSession(const BurnSession&) = delete;
  BurnSession& operator=(const BurnSession&) = delete;

  // Main thread, the questions answered: the burn of isoPath onto the disc in recorderId, with a
  // fresh cancel. A service that checks while it writes is told now whether Verify is ticked.
  void begin(const std::string& recorderId, const std::string& isoPath, bool verifyTicked);
  // The burn's thread: burns, verifies when the observer wants it, ejects and reports the end.
  void run();
  // Main thread, after the burn's thread has ended.
  void end();
  // Main thread: stops the running burn's write or read-back, or keeps it from beginning. Does
  // nothing when no burn runs.
  void cancelWrite();
  // Any thread: whether the burn's write is under way, which a cancel leaves part-written (not
  // its read-back, which leaves the disc whole).
  [[nodiscard]] bool writing() const { return writing_.load(); }

  // The write speed the service set for the last burn, in sectors per second.
  [[nodiscard]] std::int32_t writespeed() const { return writespeed_; }

 private:
  bool verifyWanted();
  platform::Outcome verify(Unverified& unverified);
  void showProgress(std::int64_t sectors, std::int64_t total, bool first);

  platform::RecordingService& service_;
  platform::DeviceIo& files_;
  platform::Hashing& hashing_;
  platform::MainThread& mainThread_;
  BurnObserver& observer_;
  std::string clientName_;

  // Filled on the main thread before the burn's thread starts; read by it only.
  platform::BurnRequest request_;
  // One per burn: a cancel meant for an earlier burn never reaches a later one.
  std::unique_ptr<platform::CancelToken> cancel_;
  std::atomic<bool> writing_{false};
  std::int32_t writespeed_ = 0;  // written by the burn's thread, read after it has ended
  int barShown_ = -1;            // the burn's thread: the read-back's last position reported
};

}  // namespace recording
