#pragma once
// Captions, edit fields, buttons, check boxes, combo boxes and frames.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"

namespace vcl {

// One line of text that the program writes and reads back. AutoSize false keeps the given size.
class TStaticText : public TControl {
 public:
  using TControl::TControl;
  Property<std::string> Caption;
  Property<bool> AutoSize{true};
};

// A frame: a labelled rectangle drawn behind the controls inside it.
class TRadioGroup : public TControl {
 public:
  using TControl::TControl;
  Property<std::string> Caption;
};

// An edit field. OnChange runs on every change of the text, the program's own included.
class TEdit : public TControl {
 public:
  TEdit(TComponent* owner, std::string name);
  Property<std::string> Text;
  Property<bool> ReadOnly{false};
  TNotifyEvent OnChange;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  Property<std::string> Caption;
  TNotifyEvent OnClick;
  // The user's click: runs OnClick when the button is enabled and shown.
  void Click();
};

class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  Property<std::string> Caption;
  Property<bool> Checked{false};
};

// A list of texts with watchers, the rows of a combo box.
class TStrings {
 public:
  void Clear();
  void Add(const std::string& text);
  [[nodiscard]] int Count() const { return static_cast<int>(items_.size()); }
  [[nodiscard]] const std::string& operator[](int index) const { return items_.at(static_cast<std::size_t>(index)); }
  // The first row equal to text regardless of letter case, as a combo box's exact search; -1 if none.
  [[nodiscard]] int IndexOf(const std::string& text) const;
  [[nodiscard]] const std::vector<std::string>& all() const { return items_; }
  // Returns a token for unwatch(), as Property does.
  std::size_t watch(std::function<void()> watcher) {
    watchers_.push_back(std::move(watcher));
    return watchers_.size() - 1;
  }
  void unwatch(std::size_t token) {
    if (token < watchers_.size()) watchers_[token] = nullptr;
  }

 private:
  void notify() const;
  std::vector<std::string> items_;
  std::vector<std::function<void()>> watchers_;
};

// csDropDown has a text field the user may edit; csDropDownList only takes a picked row, though
// the program may still set a text that is no row (a placeholder).
enum class TComboBoxStyle { csDropDown, csDropDownList };

using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class TComboBox : public TControl {
 public:
  using TControl::TControl;
  TStrings Items;
  Property<std::string> Text;
  Property<int> ItemIndex{-1};
  Property<TComboBoxStyle> Style{TComboBoxStyle::csDropDown};
  TNotifyEvent OnClick;
  TNotifyEvent OnChange;
  TKeyPressEvent OnKeyPress;

  // The user picks row index: the text becomes the row's, then OnClick, then OnChange.
  void userPick(int index);
  // The user types a character: OnKeyPress may discard it (set it to 0); a character that stays
  // is appended to the text of an editable combo and OnChange runs.
  void userType(char key);
  // The user edits the text field to text (typing, deleting, pasting); refused by csDropDownList.
  void userEdit(const std::string& text);
};

}  // namespace vcl
