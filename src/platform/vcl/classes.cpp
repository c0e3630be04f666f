// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/classes.h"

#include <algorithm>

#include "platform/vcl/forms.h"

namespace vcl {

// Keeps owner and component linked in both directions, looks components up by name, and passes
// errors that escape an event handler to the application.
TComponent::TComponent(TComponent* owner, std::string name) : owner_(owner), name_(std::move(name)) {
  if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  if (owner_ != nullptr) std::erase(owner_->components_, this);
  // A child that outlives its owner must not erase itself from a list that is gone.
  for (TComponent* child : components_) child->owner_ = nullptr;
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  const auto it =
      std::find_if(components_.begin(), components_.end(), [&name](const TComponent* c) { return c->Name() == name; });
  return it == components_.end() ? nullptr : *it;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Each assignment notifies its own watchers, so one that follows Left still sees the old Width.
  Left = left;
  Top = top;
  Width = width;
  Height = height;
}

void dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    // Without an application object the error is dropped.
    if (Application != nullptr) Application->HandleException(error);
  } catch (...) {
    if (Application != nullptr) Application->HandleException(std::runtime_error(""));
  }
}

}  // namespace vcl
