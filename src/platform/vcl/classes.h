// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base of the component model: objects, owned components, and controls with a place, a size,
// visibility and an enabled state.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/property.h"
#include "platform/vcl/visitor.h"

namespace vcl {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component belongs to its owner, which lists it; the owner does not delete it (components are
// members of their form).
class TComponent : public TObject {
 public:
  TComponent(TComponent* owner, std::string name);
  ~TComponent() override;

  [[nodiscard]] const std::string& Name() const { return name_; }
  [[nodiscard]] TComponent* Owner() const { return owner_; }
  [[nodiscard]] const std::vector<TComponent*>& Components() const { return components_; }
  // The owned component of that name, or null.
  [[nodiscard]] TComponent* FindComponent(const std::string& name) const;
  // Calls the visitor's visit for this component's kind.
  virtual void accept(ComponentVisitor& visitor) { visitor.visitOther(*this); }

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> components_;
};

class TControl : public TComponent {
 public:
  TControl(TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}

  Property<int> Left;
  Property<int> Top;
  Property<int> Width;
  Property<int> Height;
  Property<bool> Visible{true};
  Property<bool> Enabled{true};
  // What a screen reader calls the control, when the view's own naming would not say it (a
  // figure without a label beside it); empty for the view's naming.
  Property<std::string> AccessibleName;
  // The control on which it is drawn; null means its form's client area.
  TControl* Parent = nullptr;

  void SetBounds(int left, int top, int width, int height);
  void Show() { Visible = true; }
  void Hide() { Visible = false; }
};

// Runs an event handler the way the platform's message loop does: an error that escapes it is
// shown by the application's handler, and the program goes on.
void dispatch(const std::function<void()>& handler);

}  // namespace vcl
