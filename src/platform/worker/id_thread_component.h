// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The worker-thread component: OnRun is called again and again on its own thread until a stop is
// requested; the call in progress always finishes; then OnTerminate is handed to the main thread
// and the worker waits until it has run there.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/vcl/classes.h"

namespace worker {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };
enum class TIdThreadStopMode { smTerminate, smSuspend };

class TIdThreadComponent : public vcl::TComponent {
 public:
  using TRunEvent = std::function<void(TIdThreadComponent* Sender)>;

  using vcl::TComponent::TComponent;
  ~TIdThreadComponent() override;

  TThreadPriority Priority = TThreadPriority::tpNormal;
  bool Loop = false;
  TIdThreadStopMode StopMode = TIdThreadStopMode::smTerminate;
  TRunEvent OnRun;
  vcl::TNotifyEvent OnTerminate;
  // Beyond the Indy component, the worker's whole life: OnStart runs on the caller of each Start
  // that begins a thread, before its first OnRun; OnEnded runs on the main thread right after
  // OnTerminate, however the run ended.
  vcl::TNotifyEvent OnStart;
  vcl::TNotifyEvent OnEnded;

  // Starts a new thread; a previous one that has ended is discarded. Does nothing while running.
  void Start();
  // From any thread: no further OnRun call follows the one in progress. Neither waits.
  void Stop();
  void Terminate() { Stop(); }

  // True from Start until OnTerminate has run on the main thread.
  [[nodiscard]] bool Active() const { return active_; }
  [[nodiscard]] bool StopRequested() const { return stopRequested_; }

 private:
  void execute();

  std::mutex mutex_;
  std::thread thread_;
  std::atomic<bool> active_{false};
  std::atomic<bool> stopRequested_{false};
};

}  // namespace worker
