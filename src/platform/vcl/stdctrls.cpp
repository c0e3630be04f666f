#include "platform/vcl/stdctrls.h"

#include <algorithm>
#include <cctype>

namespace vcl {

TEdit::TEdit(TComponent* owner, std::string name) : TControl(owner, std::move(name)) {
  Text.watch([this]() {
    if (OnChange) OnChange(this);
  });
}

void TButton::Click() {
  if (!Enabled || !Visible || !OnClick) return;
  dispatch([this]() { OnClick(this); });
}

void TStrings::Clear() {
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
    return item.size() == text.size() &&
           std::equal(item.begin(), item.end(), text.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  const auto it = std::find_if(items_.begin(), items_.end(), equalNoCase);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TStrings::notify() const {
  // Index loop: a watcher may add watchers.
  for (std::size_t i = 0; i < watchers_.size(); ++i) {
    if (watchers_[i]) watchers_[i]();
  }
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

void TComboBox::userType(char key) {
  if (!Enabled) return;
  dispatch([this, key]() mutable {
    if (OnKeyPress) OnKeyPress(this, key);
    if (key == 0 || Style == TComboBoxStyle::csDropDownList) return;
    Text = Text.get() + key;
    ItemIndex = Items.IndexOf(Text);
    if (OnChange) OnChange(this);
  });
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
