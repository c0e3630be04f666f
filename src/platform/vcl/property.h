// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A value that tells its watchers when it changes. The vcl model's properties are these, so a
// view (Qt, Win32) can follow the model without the logic knowing a view exists.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vcl {

namespace detail {

// The watchers of one value. Shared with the subscriptions, which hold it weakly: whichever of
// the model and the view goes first, the other finds nothing left to touch.
class WatcherList {
 public:
  std::size_t add(std::function<void()> watcher) {
    watchers_.push_back(std::move(watcher));
    return watchers_.size() - 1;
  }
  void remove(std::size_t token) {
    if (token < watchers_.size()) watchers_[token] = nullptr;
  }
  void notify() const {
    // Index loop over copies: a watcher may add watchers or end its own subscription.
    for (std::size_t i = 0; i < watchers_.size(); ++i) {
      if (const std::function<void()> watcher = watchers_[i]) watcher();
    }
  }

 private:
  std::vector<std::function<void()>> watchers_;
};

}  // namespace detail

// One watcher on one value, for as long as the subscription lives. Safe to destroy before or
// after the value it watches.
class Subscription {
 public:
  Subscription() = default;
  Subscription(const std::shared_ptr<detail::WatcherList>& list, std::size_t token) : list_(list), token_(token) {}
  Subscription(Subscription&& other) noexcept : list_(std::move(other.list_)), token_(other.token_) {
    other.list_.reset();
  }
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      list_ = std::move(other.list_);
      token_ = other.token_;
      other.list_.reset();
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  // Takes the watcher off (nothing happens when the value is already gone).
  void reset() {
    if (const auto list = list_.lock()) list->remove(token_);
    list_.reset();
  }
  [[nodiscard]] bool active() const { return !list_.expired(); }

 private:
  std::weak_ptr<detail::WatcherList> list_;
  std::size_t token_ = 0;
};

// The subscriptions of one view, ended together when the view goes.
class Subscriptions {
 public:
  void add(Subscription subscription) { items_.push_back(std::move(subscription)); }
  void clear() { items_.clear(); }
  [[nodiscard]] std::size_t size() const { return items_.size(); }

 private:
  std::vector<Subscription> items_;
};

template <class T>
class Property {
 public:
  using Watcher = std::function<void()>;

  Property() = default;
  explicit Property(T initial) : value_(std::move(initial)) {}
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  Property& operator=(T value) {
    set(std::move(value));
    return *this;
  }
  operator const T&() const { return value_; }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] const T& get() const { return value_; }

  // Watchers run after every change of the value (a write of the same value is no change).
  void set(T value) {
    if (value_ == value) return;
    value_ = std::move(value);
    notify();
  }
  // The watcher runs after each change until the subscription ends.
  [[nodiscard]] Subscription watch(Watcher watcher) {
    if (!watchers_) watchers_ = std::make_shared<detail::WatcherList>();
    return {watchers_, watchers_->add(std::move(watcher))};
  }
  void notify() const {
    if (!watchers_) return;
    // Held for the round: a watcher may destroy the last subscription.
    const std::shared_ptr<detail::WatcherList> watchers = watchers_;
    watchers->notify();
  }

 private:
  T value_{};
  std::shared_ptr<detail::WatcherList> watchers_;
};

template <class T>
bool operator==(const Property<T>& p, const T& v) {
  return p.get() == v;
}

}  // namespace vcl
