#pragma once
// The watchers a view put on the model, taken off again when the view goes first.
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/vcl/property.h"
#include "platform/vcl/stdctrls.h"

namespace qtview {

class WatchList {
 public:
  WatchList() = default;
  WatchList(const WatchList&) = delete;
  WatchList& operator=(const WatchList&) = delete;
  ~WatchList() { release(); }

  template <class T>
  void watch(vcl::Property<T>& property, std::function<void()> watcher) {
    const std::size_t token = property.watch(std::move(watcher));
    unwatchers_.emplace_back([&property, token]() { property.unwatch(token); });
  }
  void watch(vcl::TStrings& strings, std::function<void()> watcher) {
    const std::size_t token = strings.watch(std::move(watcher));
    unwatchers_.emplace_back([&strings, token]() { strings.unwatch(token); });
  }

  // Takes every watcher off the model (which must still exist).
  void release() {
    for (const auto& unwatch : unwatchers_) unwatch();
    unwatchers_.clear();
  }
  // The model is gone with its watchers: nothing is left to take off.
  void forget() { unwatchers_.clear(); }

 private:
  std::vector<std::function<void()>> unwatchers_;
};

}  // namespace qtview
