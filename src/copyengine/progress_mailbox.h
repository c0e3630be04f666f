#pragma once
// Progress handed from the worker to the main thread without flooding it: the worker deposits
// each new figure, and only when no delivery is pending does it ask for one. The delivery takes
// the latest figure, so the main thread applies figures in order and always ends on the last.
#include <atomic>
#include <cstdint>

namespace copyengine {

class ProgressMailbox {
 public:
  // Worker: stores the figure; true when the caller must post a delivery.
  bool deposit(std::int32_t figure) {
    latest_.store(figure);
    return !pending_.exchange(true);
  }
  // Main thread, in the delivery: the pending mark is cleared before the figure is read, so a
  // figure deposited meanwhile either is read now or asks for a delivery of its own. Sequentially
  // consistent on purpose: the clear must not pass the read.
  std::int32_t collect() {
    pending_.store(false);
    return latest_.load();
  }

 private:
  std::atomic<std::int32_t> latest_{0};
  std::atomic<bool> pending_{false};
};

}  // namespace copyengine
