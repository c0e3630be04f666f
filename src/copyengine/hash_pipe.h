// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A SHA-256 on a thread of its own: the copy hands over its bytes (copied, in blocks of about a
// MiB) and goes on while they are hashed, so hashing costs the copy a memory copy, not the hash.
// At most a few blocks wait; a copy that outruns the hash waits for room.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/hashing.h"

namespace copyengine {

class HashPipe {
 public:
  explicit HashPipe(std::unique_ptr<platform::Sha256> hash);
  // Ends the thread; what still waits is not hashed.
  ~HashPipe();
  HashPipe(const HashPipe&) = delete;
  HashPipe& operator=(const HashPipe&) = delete;

  // The next bytes of the data, in order.
  void add(const std::uint8_t* data, std::size_t bytes);
  // The digest of everything added, once it is all hashed; nullopt when the hasher failed.
  std::optional<platform::Sha256Digest> finish();

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  static constexpr std::size_t kWaiting = 8;

  void hashBlocks();
  void handOver();

  std::unique_ptr<platform::Sha256> hash_;
  std::vector<std::uint8_t> filling_;  // the adding thread's block, handed over when full
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> waiting_;  // guarded by mutex_
  std::vector<std::vector<std::uint8_t>> spare_;   // guarded by mutex_: blocks to fill again
  bool closing_ = false;                           // guarded by mutex_: no more blocks come
  bool abandon_ = false;                           // guarded by mutex_: stop without hashing the rest
  std::thread thread_;
};

}  // namespace copyengine
