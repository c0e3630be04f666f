// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The threads of a transfer stream, each making one synchronous transfer at a time. Their end
// may cancel what they have in flight, so that a slow or dead device does not hold it: a stick
// pulled out, a card that no longer answers.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/kernel_calls.h"
#include "platform/win32/unique_handle.h"

namespace win32 {

class TransferWorkers {
 public:
  explicit TransferWorkers(KernelCalls& calls) : calls_(calls) {}
  ~TransferWorkers() { join(false); }
  TransferWorkers(const TransferWorkers&) = delete;
  TransferWorkers& operator=(const TransferWorkers&) = delete;

  // Starts one more thread that runs work. Throws where no thread can be had.
  void start(const std::function<void()>& work);
  // Waits until every thread has ended. With cancel, the transfer each has in flight is cancelled
  // (CancelSynchronousIo), and again until it has ended: a cancel that comes between two
  // transfers cancels nothing. The work must see, before its next transfer, that it is to stop.
  void join(bool cancel);
  // Cancels the transfer each thread has in flight now, from any thread, and returns: the work
  // must already see that it is to stop, and a thread that was between two transfers is left to
  // see it (join cancels until every one has ended).
  void cancelInFlight();

 private:
  struct Worker {
    UniqueHandle self;  // the thread's own handle, to cancel its transfer by
    bool ended = false;
    std::thread thread;
  };

  KernelCalls& calls_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace win32
