// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The subscriptions a view holds on the model: each ends with the view, and one whose model
// went first ends without touching it.
#include <functional>
#include <utility>

#include "platform/vcl/property.h"
#include "platform/vcl/stdctrls.h"

namespace qtview {

class WatchList {
 public:
  template <class T>
  void watch(vcl::Property<T>& property, std::function<void()> watcher) {
    subscriptions_.add(property.watch(std::move(watcher)));
  }
  void watch(vcl::TStrings& strings, std::function<void()> watcher) {
    subscriptions_.add(strings.watch(std::move(watcher)));
  }
  [[nodiscard]] vcl::Subscriptions& subscriptions() { return subscriptions_; }

 private:
  vcl::Subscriptions subscriptions_;
};

}  // namespace qtview
