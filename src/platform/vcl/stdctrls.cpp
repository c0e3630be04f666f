// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/stdctrls.h"

#include <algorithm>
#include <cctype>

namespace vcl {

// Turns user input and program writes into property changes and the events that follow them. TEdit
// ties its Text watcher to OnChange and looks the handler up at each change, so it may be set
// later. The user entry points refuse disabled controls, then update Text and ItemIndex before
// OnChange, so that handler reads the new state. TStrings reports its own changes to watchers and
// supplies the lookup that ties typed text to a row.
TEdit::TEdit(TComponent* owner, std::string name) : TControl(owner, std::move(name)) {
  changed_ = Text.watch([this]() {
    if (OnChange) OnChange(this);
  });
}

void TButton::Click() {
  if (!Enabled || !Visible || !OnClick) return;
  dispatch([this]() { OnClick(this); });
}

void TStrings::Clear() {
  // Clearing an empty list changes nothing, so no watcher runs.
  if (items_.empty()) return;
  items_.clear();
  notify();
}

void TStrings::Add(const std::string& text) {
  items_.push_back(text);
  notify();
}

int TStrings::IndexOf(const std::string& text) const {
  const auto equalNoCase = [&text](const std::string& item) {
    return item.size() == text.size() && std::equal(item.begin(), item.end(), text.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  const auto it = std::find_if(items_.begin(), items_.end(), equalNoCase);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

Subscription TStrings::watch(std::function<void()> watcher) {
  if (!watchers_) watchers_ = std::make_shared<detail::WatcherList>();
  return {watchers_, watchers_->add(std::move(watcher))};
}

void TStrings::notify() const {
  if (!watchers_) return;
  // The local shared_ptr keeps the watcher list alive if a watcher destroys this TStrings during
  // the call.
  const std::shared_ptr<detail::WatcherList> watchers = watchers_;
  watchers->notify();
}

void TComboBox::userPick(int index) {
  if (!Enabled || index < 0 || index >= Items.Count()) return;
  dispatch([this, index]() {
    Text = Items[index];
    ItemIndex = index;
    if (OnClick) OnClick(this);
    if (OnChange) OnChange(this);
  });
}

void TComboBox::userType(char key) { (void)userKey(key, true); }

KeyRoute TComboBox::userKey(char key, bool cursorAtEnd) {
  if (!Enabled) return KeyRoute::Discarded;
  KeyRoute route = KeyRoute::Discarded;
  dispatch([this, &key, &route, cursorAtEnd]() {
    if (OnKeyPress) OnKeyPress(this, key);
    // A list still runs OnKeyPress before dropping the key; route is then still Discarded.
    if (key == 0 || Style == TComboBoxStyle::csDropDownList) return;
    if (!cursorAtEnd) {
      route = KeyRoute::ToField;
      return;
    }
    route = KeyRoute::Appended;
    Text = Text.get() + key;
    // The lookup ignores case but Text stays as typed: with rows "A:" and "B:", "b:" gives
    // ItemIndex 1.
    ItemIndex = Items.IndexOf(Text);
    if (OnChange) OnChange(this);
  });
  return route;
}

int TComboBox::shownRow() const {
  const std::vector<std::string>& rows = Items.all();
  const int index = ItemIndex;
  // ItemIndex is tried first so that the second of two equal rows stays picked; the search would
  // find the first.
  if (index >= 0 && index < Items.Count() && rows[static_cast<std::size_t>(index)] == Text.get()) return index;
  const auto it = std::find(rows.begin(), rows.end(), Text.get());
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

void TComboBox::userEdit(const std::string& text) {
  if (!Enabled || Style == TComboBoxStyle::csDropDownList) return;
  dispatch([this, &text]() {
    Text = text;
    ItemIndex = Items.IndexOf(Text);
    if (OnChange) OnChange(this);
  });
}

}  // namespace vcl
