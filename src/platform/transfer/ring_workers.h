// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The threads of a transfer ring, each making one transfer at a time. Their end may cancel what
// they have in flight, where the platform can, so that a slow or dead device does not hold it: a
// stick pulled out, a card that no longer answers.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/transfer/positioned_transfers.h"

namespace transfer {

class RingWorkers {
 public:
  explicit RingWorkers(PositionedTransfers& transfers) : transfers_(transfers) {}
  ~RingWorkers() { join(false); }
  RingWorkers(const RingWorkers&) = delete;
  RingWorkers& operator=(const RingWorkers&) = delete;

  // Starts one more thread that runs work. Throws where no thread can be had.
  void start(const std::function<void()>& work);
  // Asks once that the transfer each thread has in flight be cancelled, without waiting. Safe from
  // any thread.
  void cancelInFlight();
  // Waits until every thread has ended. With cancel, the transfer each has in flight is cancelled,
  // and again until it has ended. The work must see, before its next transfer, that it is to stop.
  void join(bool cancel);

 private:
  struct Worker {
    std::unique_ptr<InFlightCancel> cancel;  // how its transfer in flight is cancelled, if it can be
    bool ended = false;
    std::thread thread;
  };
  [[nodiscard]] bool allEnded() const;

  PositionedTransfers& transfers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace transfer
