// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Captions, edit fields, buttons, check boxes, combo boxes and frames.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"

namespace vcl {

// One line of text that the program writes and reads back. AutoSize false keeps the given size.
class TStaticText : public TControl {
 public:
  using TControl::TControl;
  void accept(ComponentVisitor& visitor) override { visitor.visit(*this); }
  Property<std::string> Caption;
  Property<bool> AutoSize{true};
};

// A frame: a labelled rectangle drawn behind the controls inside it.
class TRadioGroup : public TControl {
 public:
  using TControl::TControl;
  void accept(ComponentVisitor& visitor) override { visitor.visit(*this); }
  Property<std::string> Caption;
};

// An edit field. OnChange runs on every change of the text, the program's own included.
class TEdit : public TControl {
 public:
  TEdit(TComponent* owner, std::string name);
  void accept(ComponentVisitor& visitor) override { visitor.visit(*this); }
  Property<std::string> Text;
  Property<bool> ReadOnly{false};
  TNotifyEvent OnChange;

 private:
  Subscription changed_;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  void accept(ComponentVisitor& visitor) override { visitor.visit(*this); }
  Property<std::string> Caption;
  TNotifyEvent OnClick;
  // The user's click: runs OnClick when the button is enabled and shown.
  void Click();
};

class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  void accept(ComponentVisitor& visitor) override { visitor.visit(*this); }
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
  // The watcher runs after each change of the rows until the subscription ends.
  [[nodiscard]] Subscription watch(std::function<void()> watcher);

 private:
  void notify() const;
  std::vector<std::string> items_;
  std::shared_ptr<detail::WatcherList> watchers_;
};

// csDropDown has a text field the user may edit; csDropDownList only takes a picked row, though
// the program may still set a text that is no row (a placeholder).
enum class TComboBoxStyle { csDropDown, csDropDownList };

using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// Where a character the user typed into a selector went, so a view knows what is left to do.
enum class KeyRoute {
  Discarded,  // taken away: by OnKeyPress, by a list (which takes no typing) or a disabled box
  Appended,   // added to the end of the text by the model, OnChange has run
  ToField,    // the view's text field inserts it where its cursor is, and reports the edit
};

class TComboBox : public TControl {
 public:
  using TControl::TControl;
  void accept(ComponentVisitor& visitor) override { visitor.visit(*this); }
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
  // The one route of a typed printable character, for every view: OnKeyPress first; then a list
  // drops it; an editable box whose cursor is at the end of its text (nothing selected) appends
  // it; elsewhere the field inserts it and the view reports the edit through userEdit.
  KeyRoute userKey(char key, bool cursorAtEnd);
  // The row a view shows as picked: the row at ItemIndex when its text is Text, else the first
  // row whose text is exactly Text, else none (-1): a text that is no row shows as it is.
  [[nodiscard]] int shownRow() const;
  // The user edits the text field to text (typing, deleting, pasting); refused by csDropDownList.
  void userEdit(const std::string& text);
};

}  // namespace vcl
