// SPDX-License-Identifier: GPL-3.0-or-later
// The native control of each kind of the component model, and how it follows its model.
#include "platform/vcl/view_binding.h"
#include "platform/win32/text.h"
#include "platform/win32/view/form_view.h"
#include "platform/win32/view/png_picture.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

namespace {

// A combo box's height in CreateWindow includes its drop-down list.
constexpr int kDropDownHeight = 200;

// The buffer holds one character more than the reported length, for the terminator GetWindowTextW
// writes, and the resize cuts it off again. An empty window gives length 0, a one-character buffer
// and an empty string.
std::wstring windowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Reads the whole style and writes it back with just these bits changed, so the control's other
// style bits stay as they were. It does not repaint: the caller invalidates the window.
void setStyleBits(HWND window, DWORD bits, bool on) {
  auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  style = on ? (style | bits) : (style & ~bits);
  SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(style));
}

}  // namespace

// Makes the native control of each kind; a kind without one here fails to compile.
class ControlBinder final : public vcl::ComponentVisitor {
 public:
  explicit ControlBinder(FormView& view) : view_(view) {}
  void visit(vcl::TTabControl& c) override { view_.bindTab(c); }
  void visit(vcl::TRadioGroup& c) override { view_.bindFrame(c); }
  void visit(vcl::TStaticText& c) override { view_.bindStatic(c); }
  void visit(vcl::TEdit& c) override { view_.bindEdit(c); }
  void visit(vcl::TButton& c) override { view_.bindButton(c); }
  void visit(vcl::TCheckBox& c) override { view_.bindCheckBox(c); }
  void visit(vcl::TComboBox& c) override { view_.bindCombo(c); }
  void visit(vcl::TProgressBar& c) override { view_.bindProgress(c); }
  void visit(vcl::TImage& c) override { view_.bindImage(c); }
  void visit(vcl::TTimer& c) override { view_.createTimer(c); }
  void visitOther(vcl::TComponent&) override {}

 private:
  FormView& view_;
};

void FormView::createControls() {
  // Parents first: the stacking order puts the tab strip, which holds the check box, first.
  ControlBinder binder(*this);
  // createChild looks a control's parent up in natives_, so a parent made later than its child
  // would leave the child directly on the form's window.
  for (vcl::TControl* control : vcl::paintOrder(form_)) control->accept(binder);
  for (vcl::TTimer* timer : vcl::timersOf(form_)) timer->accept(binder);
  // moveFocus walks this list for the Tab key and skips hidden and disabled controls at that
  // moment, so the list holds them all and is built once.
  const std::vector<vcl::TControl*> order = vcl::tabOrder(form_);
  tabOrder_.assign(order.begin(), order.end());
}

// Common to all native controls: creates the window from the model's present state, records it in
// natives_ and then follows Visible, Enabled and the place. The bind methods add what is special
// to their kind. The model object is captured by reference, so it must stay alive as long as the
// subscriptions do.
HWND FormView::createChild(vcl::TControl& control, const wchar_t* windowClass, const std::string& text, DWORD style,
                           DWORD exStyle, int extraHeight) {
  // The id is the key under which the bind methods file their handlers in commands_ and
  // notifications_. Timers draw from the same counter, so no id is given out twice.
  const int id = nextId_++;
  HWND parent = window_;
  if (control.Parent != nullptr) {
    if (HWND native = nativeOf(*control.Parent); native != nullptr) parent = native;
  }
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  if (control.Visible) style |= WS_VISIBLE;
  if (!control.Enabled) style |= WS_DISABLED;
  // The extra height is added before scaling, so both parts grow together: a combo box of 21 with
  // 200 for its list is 221, which at 144 DPI becomes 332 pixels (331.5 rounded).
  HWND native = CreateWindowExW(exStyle, windowClass, widen(text).c_str(), style, scaled(control.Left),
                                scaled(control.Top), scaled(control.Width), scaled(control.Height + extraHeight),
                                parent, childId(id), GetModuleHandleW(nullptr), nullptr);
  // A new control draws with the system font until it is told otherwise. applyDpi sends the same
  // message to each window in natives_ when the font is replaced.
  SendMessageW(native, WM_SETFONT, fontParam(font_), FALSE);
  natives_[&control] = native;
  // SW_SHOWNA shows the control without activating it, so a change in the model does not move the
  // user's focus.
  follow(control.Visible, [native, &control]() { ShowWindow(native, control.Visible ? SW_SHOWNA : SW_HIDE); });
  follow(control.Enabled, [native, &control]() { EnableWindow(native, control.Enabled ? TRUE : FALSE); });
  followPlace(control, native, extraHeight);
  return native;
}

// One move serves both causes of a new place: a change of any of the four model fields, and a new
// scale, when applyDpi sets dpi_ first and then runs relayout_, so that scaled() already gives the
// new figures.
void FormView::followPlace(vcl::TControl& control, HWND native, int extraHeight) {
  const auto move = [this, native, &control, extraHeight]() {
    SetWindowPos(native, nullptr, scaled(control.Left), scaled(control.Top), scaled(control.Width),
                 scaled(control.Height + extraHeight), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  relayout_.push_back(move);
  follow(control.Left, move);
  follow(control.Top, move);
  follow(control.Width, move);
  follow(control.Height, move);
}

void FormView::bindTab(vcl::TTabControl& tabs) {
  HWND native = createChild(tabs, WC_TABCONTROLW, "", WS_TABSTOP, 0);
  for (std::size_t i = 0; i < tabs.Tabs.size(); ++i) {
    std::wstring text = widen(tabs.Tabs[i]);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(native, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  const auto sync = [native, &tabs]() {
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so showing the model's tab does not come back as a
    // choice of the user.
    SendMessageW(native, TCM_SETCURSEL, static_cast<WPARAM>(tabs.TabIndex.get()), 0);
  };
  sync();
  follow(tabs.TabIndex, sync);
  const int id = GetDlgCtrlID(native);
  notifications_[id] = [native, &tabs, sync](WORD code) {
    // handle() passes on just the low 16 bits of the notification code, so the constant is cut the
    // same way: TCN_SELCHANGE is -551, which compares as 0xFDD9.
    if (code != static_cast<WORD>(TCN_SELCHANGE)) return;
    // The strip has already switched when this arrives, so its current tab is the one the user
    // asked for.
    tabs.userSelect(static_cast<int>(SendMessageW(native, TCM_GETCURSEL, 0, 0)));
    sync();  // a refused selection goes back to the model's tab
  };
  // The check box on the strip reports to the strip; the form takes its messages.
  SetWindowSubclass(native, &FormView::forwardProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void FormView::bindFrame(vcl::TRadioGroup& frame) {
  HWND native = createChild(frame, L"BUTTON", frame.Caption, BS_GROUPBOX, 0);
  SetWindowSubclass(native, &FormView::frameProc, 1, reinterpret_cast<DWORD_PTR>(this));
  follow(frame.Caption, [native, &frame]() { SetWindowTextW(native, widen(frame.Caption.get()).c_str()); });
}

// Fits the label's width to its caption in the current font; height comes from the model and the
// position is left alone. Without AutoSize the size set by followPlace stands.
void FormView::sizeToText(vcl::TStaticText& text, HWND native) {
  if (!text.AutoSize) return;
  HDC dc = GetDC(native);
  // A DC from GetDC starts with the default system font, so the label's font must be selected for
  // the measurement, and the old one put back before the DC is released.
  const HGDIOBJ old = SelectObject(dc, font_);
  const std::wstring wide = widen(text.Caption.get());
  SIZE extent{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(native, dc);
  SetWindowPos(native, nullptr, 0, 0, extent.cx + 1, scaled(text.Height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormView::bindStatic(vcl::TStaticText& text) {
  HWND native = createChild(text, L"STATIC", text.Caption, SS_LEFT | SS_NOPREFIX, 0);
  sizeToText(text, native);
  // Must come after createChild, whose own relayout entry sets the model's width: the entries run
  // in order, so this one then fits the width to the text in the new font.
  relayout_.push_back([this, native, &text]() { sizeToText(text, native); });
  follow(text.Caption, [this, native, &text]() {
    SetWindowTextW(native, widen(text.Caption.get()).c_str());
    sizeToText(text, native);
  });
}

void FormView::bindEdit(vcl::TEdit& edit) {
  DWORD style = WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
  if (edit.ReadOnly) style |= ES_READONLY;
  HWND native = createChild(edit, L"EDIT", edit.Text, style, WS_EX_CLIENTEDGE);
  follow(edit.ReadOnly, [native, &edit]() { SendMessageW(native, EM_SETREADONLY, edit.ReadOnly ? TRUE : FALSE, 0); });
  follow(edit.Text, [this, native, &edit]() {
    // Typing sets edit.Text, which calls this follower in turn. The field then already shows that
    // text, and writing it again would throw the caret back to the start.
    if (narrow(windowText(native)) == edit.Text.get()) return;
    // SetWindowTextW makes the field send EN_CHANGE before it returns; while updating_ is set,
    // handle() drops it, so the model does not hear its own change.
    updating_ = true;
    SetWindowTextW(native, widen(edit.Text.get()).c_str());
    updating_ = false;
  });
  commands_[GetDlgCtrlID(native)] = [native, &edit](WORD code) {
    if (code == EN_CHANGE) edit.Text = narrow(windowText(native));
  };
}

void FormView::bindButton(vcl::TButton& button) {
  HWND native = createChild(button, L"BUTTON", button.Caption, WS_TABSTOP | BS_PUSHBUTTON, 0);
  follow(button.Caption, [native, &button]() { SetWindowTextW(native, widen(button.Caption.get()).c_str()); });
  commands_[GetDlgCtrlID(native)] = [&button](WORD code) {
    if (code == BN_CLICKED) button.Click();
  };
}

void FormView::bindCheckBox(vcl::TCheckBox& box) {
  HWND native = createChild(box, L"BUTTON", box.Caption, WS_TABSTOP | BS_AUTOCHECKBOX, 0);
  const auto sync = [native, &box]() {
    // BM_SETCHECK raises no BN_CLICKED on a check box, so this needs no updating_ guard.
    SendMessageW(native, BM_SETCHECK, box.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
  };
  sync();
  follow(box.Checked, sync);
  follow(box.Caption, [native, &box]() { SetWindowTextW(native, widen(box.Caption.get()).c_str()); });
  commands_[GetDlgCtrlID(native)] = [native, &box](WORD code) {
    // BS_AUTOCHECKBOX flips the mark before it reports the click, so the model takes over the
    // state shown rather than toggling its own.
    if (code == BN_CLICKED) box.Checked = SendMessageW(native, BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
}

void FormView::bindProgress(vcl::TProgressBar& bar) {
  HWND native = createChild(bar, PROGRESS_CLASSW, "", 0, 0);
  const auto range = [native, &bar]() {
    // The 32-bit message is needed for large limits: the older PBM_SETRANGE packs both into 16
    // bits each.
    SendMessageW(native, PBM_SETRANGE32, static_cast<WPARAM>(bar.Min.get()), bar.Max.get());
  };
  const auto position = [native, &bar]() {
    SendMessageW(native, PBM_SETPOS, static_cast<WPARAM>(bar.Position.get()), 0);
  };
  const auto style = [native, &bar]() {
    const bool marquee = bar.Style == vcl::TProgressBarStyle::pbstMarquee;
    // The style bit has to be there before PBM_SETMARQUEE starts the animation, which moves on
    // every 30 milliseconds. Leaving the marquee stops it and clears the bit.
    setStyleBits(native, PBS_MARQUEE, marquee);
    SendMessageW(native, PBM_SETMARQUEE, marquee ? TRUE : FALSE, 30);
    InvalidateRect(native, nullptr, TRUE);
  };
  // Range before position: the bar limits a position to its current range. With the default range
  // of 0 to 100, a position of 5000 set first would end up as 100.
  range();
  position();
  style();
  follow(bar.Min, range);
  follow(bar.Max, range);
  follow(bar.Position, position);
  follow(bar.Style, style);
}

void FormView::bindCombo(vcl::TComboBox& combo) {
  const bool list = combo.Style == vcl::TComboBoxStyle::csDropDownList;
  // A drop-down list draws its own selection field, so that a text which is no row (the
  // placeholder) can be shown there.
  const DWORD style = WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL |
                      (list ? CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS : CBS_DROPDOWN);
  // For an owner-drawn list the system sends WM_MEASUREITEM to the form while this call runs, and
  // handle() answers with the scaled row height.
  HWND native = createChild(combo, WC_COMBOBOXW, "", style, 0, kDropDownHeight);
  // drawComboItem finds the model through this map, and draws nothing for a window that is not in
  // it.
  combos_[native] = &combo;
  if (list) {
    // An owner-drawn list measures its rows once: tell it again at a new scale.
    relayout_.push_back([this, native]() {
      // Index -1 is the selection field and 0 stands for all rows, which share one height here. 15
      // becomes 23 at 144 DPI (22.5 rounded).
      SendMessageW(native, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), scaled(15));
      SendMessageW(native, CB_SETITEMHEIGHT, 0, scaled(15));
    });
  }
  fillCombo(combo, native);
  subscriptions_.add(combo.Items.watch([this, native, &combo]() { fillCombo(combo, native); }));
  follow(combo.Text, [this, native, &combo]() { syncCombo(combo, native); });
  follow(combo.ItemIndex, [this, native, &combo]() { syncCombo(combo, native); });
  commands_[GetDlgCtrlID(native)] = [this, native, &combo](WORD code) {
    if (code == CBN_SELCHANGE) {
      // At CBN_SELCHANGE the field's text is not yet the new row's, so the row is asked for by
      // index. A negative answer means no selection and is not handed to the model; the sync below
      // then shows whatever the model holds.
      const auto row = static_cast<int>(SendMessageW(native, CB_GETCURSEL, 0, 0));
      if (row >= 0) combo.userPick(row);
      syncCombo(combo, native);
    } else if (code == CBN_EDITCHANGE) {
      combo.userEdit(narrow(windowText(native)));
    }
  };
  // Typed characters go to the model first: its key handler may discard them, and a list takes
  // none (no search by typing).
  HWND keys = native;
  if (!list) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    // In an editable combo box the keys go to its inner edit field, so that window is subclassed.
    // A list has no such field and receives them itself.
    if (GetComboBoxInfo(native, &info) && info.hwndItem != nullptr) keys = info.hwndItem;
  }
  // The subclass id carries the model and the data carries the view; comboKeyProc casts both back.
  SetWindowSubclass(keys, &FormView::comboKeyProc, reinterpret_cast<UINT_PTR>(&combo),
                    reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK FormView::comboKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data) {
  auto* view = reinterpret_cast<FormView*>(data);
  auto* combo = reinterpret_cast<vcl::TComboBox*>(id);
  // alive_ is tested before combo is touched: the view's destructor clears it before destroying
  // the windows, and messages may still arrive then.
  if (message != WM_CHAR || !*view->alive_) return DefSubclassProc(window, message, wParam, lParam);
  // Control characters (backspace, paste) stay with the field; an editable field reports them.
  if (wParam < 0x20 || wParam > 0x7e) {
    // Returning without the default procedure swallows the character. For an editable box the
    // field handles it, and the change reaches the model through CBN_EDITCHANGE and userEdit.
    if (combo->Style == vcl::TComboBoxStyle::csDropDownList) return 0;
    return DefSubclassProc(window, message, wParam, lParam);
  }
  // A printable character takes the model's route: the key handler first, then the text.
  bool atEnd = true;
  if (combo->Style == vcl::TComboBoxStyle::csDropDown) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // True just for a caret with nothing selected behind the last character: in "abc" a selection
    // of 3 to 3 counts, 0 to 3 or 1 to 1 does not. A list has no caret and keeps the initial true.
    atEnd = start == end && end == static_cast<DWORD>(GetWindowTextLengthW(window));
  }
  switch (combo->userKey(static_cast<char>(wParam), atEnd)) {
    case vcl::KeyRoute::ToField:
      return DefSubclassProc(window, message, wParam, lParam);
    case vcl::KeyRoute::Appended: {
      // The model's new text reached the field; typing goes on at its end.
      const auto length = static_cast<LPARAM>(GetWindowTextLengthW(window));
      // Replacing a field's text puts its caret at the start, so without this the next character
      // would go in front of the text.
      SendMessageW(window, EM_SETSEL, static_cast<WPARAM>(length), length);
      return 0;
    }
    case vcl::KeyRoute::Discarded:
      break;
  }
  return 0;
}

// Rebuilds all rows from the model. Clearing the box also loses its selection and text, which is
// why syncCombo has to follow.
void FormView::fillCombo(vcl::TComboBox& combo, HWND native) {
  updating_ = true;
  SendMessageW(native, CB_RESETCONTENT, 0, 0);
  for (const std::string& row : combo.Items.all()) {
    SendMessageW(native, CB_ADDSTRING, 0, textParam(widen(row).c_str()));
  }
  // updating_ is a plain flag, not a count, and syncCombo sets and clears it for itself.
  updating_ = false;
  syncCombo(combo, native);
}

// Shows the model's text: its row when it is one, else (a list) no row with the text drawn in
// the selection field, or (an editable field) the text itself.
void FormView::syncCombo(vcl::TComboBox& combo, HWND native) {
  const int row = combo.shownRow();
  updating_ = true;
  if (combo.Style == vcl::TComboBoxStyle::csDropDownList) {
    SendMessageW(native, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // Needed even when the row stays the same: going from one placeholder to another keeps row -1,
    // and just the drawn text differs.
    InvalidateRect(native, nullptr, TRUE);
  } else if (narrow(windowText(native)) != combo.Text.get()) {
    if (row >= 0) {
      SendMessageW(native, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    } else {
      // Selecting -1 also empties the edit field, so it must come before the text is written.
      SendMessageW(native, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      SetWindowTextW(native, widen(combo.Text.get()).c_str());
    }
  }
  updating_ = false;
}

// Draws one row or the selection field of a list, called for WM_DRAWITEM. Rows take their text
// from the control; a field without a row takes it from the model.
void FormView::drawComboItem(const DRAWITEMSTRUCT& item) {
  const auto it = combos_.find(item.hwndItem);
  if (it == combos_.end()) return;
  const vcl::TComboBox& combo = *it->second;
  std::wstring text;
  if (item.itemID == static_cast<UINT>(-1)) {
    // Item -1 outside the selection field is an empty list asking for its focus mark, with no text
    // to show.
    if ((item.itemState & ODS_COMBOBOXEDIT) == 0) return;
    text = widen(combo.Text.get());
  } else {
    const auto length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
    // A failed length query gives -1, treated as 0 so that the size stays valid. A row of 5
    // characters gets 6 places for the terminator and is cut back to 5.
    text.assign(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  }
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  HDC dc = item.hDC;
  FillRect(dc, &item.rcItem, systemBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : (selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)));
  const HGDIOBJ old = SelectObject(dc, font_);
  RECT area = item.rcItem;
  area.left += 2;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  // DrawFocusRect inverts pixels, so it relies on the full fill above: drawn twice on the same
  // background it would vanish.
  if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) DrawFocusRect(dc, &item.rcItem);
}

// A picture: the PNG resource named by the model's Picture, or by the control's name.
void FormView::bindImage(vcl::TImage& image) {
  // The picture is stretched to the control, which is scaled with the window.
  HWND native = createChild(image, L"STATIC", "", SS_BITMAP | SS_REALSIZECONTROL, 0);
  const auto load = [this, native, &image]() {
    const std::string name = image.Picture.get().empty() ? image.Name() : image.Picture.get();
    HBITMAP picture = loadPngResource(widen(name), backgroundColour_);
    // Without such a resource the control keeps the picture it already shows.
    if (picture == nullptr) return;
    // The view owns each loaded bitmap, replaced ones included, until its destructor deletes them
    // after the window is gone.
    pictures_.push_back(picture);
    SendMessageW(native, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
  };
  load();
  follow(image.Picture, load);
}

}  // namespace win32
