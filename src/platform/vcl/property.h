#pragma once
// A value that tells its watchers when it changes. The vcl model's properties are these, so a
// view (Qt, Win32) can follow the model without the logic knowing a view exists.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace vcl {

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
  // Returns a token for unwatch(); a view unwatches when it is destroyed before the model.
  std::size_t watch(Watcher watcher) {
    watchers_.push_back(std::move(watcher));
    return watchers_.size() - 1;
  }
  void unwatch(std::size_t token) {
    if (token < watchers_.size()) watchers_[token] = nullptr;
  }
  void notify() const {
    // Index loop: a watcher may add watchers.
    for (std::size_t i = 0; i < watchers_.size(); ++i) {
      if (watchers_[i]) watchers_[i]();
    }
  }

 private:
  T value_{};
  std::vector<Watcher> watchers_;
};

template <class T>
bool operator==(const Property<T>& p, const T& v) {
  return p.get() == v;
}

}  // namespace vcl
