// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A cancel asked for on one thread and seen by the job it was made for on another. One token
// serves one job: a cancel that comes after the job has ended touches nothing else.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

class CancelToken {
 public:
  // A call the token makes when the cancel is asked for, as long as this lives: what waits on a
  // device that no longer answers is woken so (see BlockHandle::cancelOn). Its end waits for a
  // call in progress, so nothing the call uses goes away under it.
  class Subscription {
   public:
    Subscription() = default;
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept
        : token_(std::exchange(other.token_, nullptr)), id_(std::exchange(other.id_, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        reset();
        token_ = std::exchange(other.token_, nullptr);
        id_ = std::exchange(other.id_, 0);
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void reset() {
      if (token_ == nullptr) return;
      const std::lock_guard lock(token_->mutex_);
      token_->calls_.erase(id_);
      token_ = nullptr;
    }

   private:
    friend class CancelToken;
    Subscription(CancelToken* token, std::uint64_t id) : token_(token), id_(id) {}
    CancelToken* token_ = nullptr;
    std::uint64_t id_ = 0;
  };

  void request() {
    {
      const std::lock_guard lock(mutex_);
      if (requested_) return;
      requested_ = true;
      // Under the lock: a subscription that ends meanwhile waits for its call to return.
      for (const auto& [id, call] : calls_) call();
    }
    changed_.notify_all();
  }

  [[nodiscard]] bool requested() const {
    const std::lock_guard lock(mutex_);
    return requested_;
  }

  // Waits at most timeout for a cancel; true once one has been asked for.
  template <class Rep, class Period>
  bool waitFor(std::chrono::duration<Rep, Period> timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this]() { return requested_; });
  }

  // call, made once on the thread that asks for the cancel (at once, on this thread, where it was
  // asked for already). It must be quick and must not use the token. The token must outlive the
  // subscription.
  [[nodiscard]] Subscription onRequest(std::function<void()> call) {
    std::unique_lock lock(mutex_);
    if (requested_) {
      lock.unlock();
      call();
      return {};
    }
    const std::uint64_t id = ++lastId_;
    calls_.emplace(id, std::move(call));
    return {this, id};
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool requested_ = false;
  std::uint64_t lastId_ = 0;
  std::map<std::uint64_t, std::function<void()>> calls_;
};

}  // namespace platform
