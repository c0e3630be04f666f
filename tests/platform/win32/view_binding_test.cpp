// SPDX-License-Identifier: GPL-3.0-or-later
// The native view follows the model and turns the user's actions into the model's events.
#include <gtest/gtest.h>

#include "platform/win32/windows_macros.h"
#include "view_fixture.h"

namespace wintest {
namespace {

using Events = std::vector<std::string>;

// Drives the native controls with window messages, then compares the model's values and the
// entries in form.events with what a user's action should cause. SendMessageW returns only after
// the message is handled, so the next line can check the result at once; only the timer test runs
// a message loop. The checks go both ways: input must reach the model and its handlers, and values
// set on the model must show in the native control.
class ViewBinding : public ViewFixture {};

TEST_F(ViewBinding, PickInNativeListRunsModelClickThenChange) {
  form.list.Items.Add("C:  System");
  form.list.Items.Add("D:  Data");
  const HWND combo = native(form.list);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "the placeholder is no row";

  // The user moves the closed list down one row with the keyboard: the first row is picked.
  SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
  // The whole log is compared, so the order (click before change) and a repeated or extra event
  // count too.
  EXPECT_EQ(form.events, (Events{"click:C:  System", "change:C:  System"}));
  EXPECT_EQ(form.list.ItemIndex.get(), 0);

  // Cleared so that the next comparison holds only what the second key press adds.
  form.events.clear();
  SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(form.events, (Events{"click:D:  Data", "change:D:  Data"}));
  EXPECT_EQ(form.list.Text.get(), "D:  Data");
}

TEST_F(ViewBinding, ModelTextAndRowsReachNativeList) {
  const HWND combo = native(form.list);
  form.list.Items.Add("C:  System");
  form.list.Items.Add("D:  Data");
  form.list.Text = "D:  Data";
  // Assigning a text that equals a row selects that row: "D:  Data" was added second, so its index
  // is 1.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  // Back to the placeholder, as a scan does: no rows, no selection, the model keeps its text.
  form.list.Items.Clear();
  form.list.Text = "Select Partition:";
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_TRUE(form.events.empty()) << "the program's own changes raise no user events";
}

TEST_F(ViewBinding, TypingInListGoesToModelKeyHandlerAndChangesNothing) {
  form.list.Items.Add("C:  System");
  // A native drop-down list jumps by itself to a row that starts with the typed letter, and "C:
  // System" would match here. The key must reach the handler without that selection taking place.
  SendMessageW(native(form.list), WM_CHAR, 'c', 0);
  EXPECT_EQ(form.events, (Events{"key:c"}));
  EXPECT_EQ(form.list.Text.get(), "Select Partition:");
  EXPECT_EQ(SendMessageW(native(form.list), CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ViewBinding, TypingInEditableComboReachesModelText) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(native(form.editable), &info));
  // Selects the field's whole text, so the typed character replaces it; otherwise the E would be
  // added to what is already there.
  SendMessageW(info.hwndItem, EM_SETSEL, 0, -1);
  SendMessageW(info.hwndItem, WM_CHAR, 'E', 0);
  EXPECT_EQ(form.editable.Text.get(), "E");
  EXPECT_EQ(form.events, (Events{"change:E"}));
  // And the model's own text reaches the field.
  form.editable.Text = "Select Disc:";
  EXPECT_EQ(textOf(native(form.editable)), "Select Disc:");
}

TEST_F(ViewBinding, EnabledVisibleAndCaptionReachNativeControls) {
  const HWND button = native(form.button);
  EXPECT_TRUE(IsWindowEnabled(button));
  form.button.Enabled = false;
  EXPECT_FALSE(IsWindowEnabled(button));
  form.button.Enabled = true;
  EXPECT_TRUE(IsWindowEnabled(button));
  form.list.Enabled = false;
  EXPECT_FALSE(IsWindowEnabled(native(form.list)));
  form.tabs.Enabled = false;
  EXPECT_FALSE(IsWindowEnabled(native(form.tabs)));

  // IsWindowVisible also looks at the parents, so this holds only while the form itself is shown.
  EXPECT_TRUE(IsWindowVisible(native(form.text)));
  form.text.Visible = false;
  EXPECT_FALSE(IsWindowVisible(native(form.text)));
  form.text.Caption = "4700372992";
  EXPECT_EQ(textOf(native(form.text)), "4700372992");
  form.edit.Text = "D:\\backup.dskraw";
  EXPECT_EQ(textOf(native(form.edit)), "D:\\backup.dskraw");
}

TEST_F(ViewBinding, ControlsStandAtTheModelsPlaces) {
  RECT area{};
  const HWND button = native(form.button);
  GetWindowRect(button, &area);
  // GetWindowRect gives screen coordinates, while the model places controls in the form's client
  // area. The count of 2 maps the rectangle as two points, its top left and bottom right corners.
  MapWindowPoints(nullptr, view->window(), reinterpret_cast<POINT*>(&area), 2);
  EXPECT_EQ(area.left, 210);
  EXPECT_EQ(area.top, 90);
  EXPECT_EQ(area.right - area.left, 70);
  EXPECT_EQ(area.bottom - area.top, 25);
  form.button.Left = 300;
  // The handle fetched before the move is used again, so a new place must move the existing window
  // and not replace it.
  GetWindowRect(button, &area);
  MapWindowPoints(nullptr, view->window(), reinterpret_cast<POINT*>(&area), 2);
  EXPECT_EQ(area.left, 300);
  // The check box lives on the tab strip, placed in the strip's client area.
  EXPECT_EQ(GetParent(native(form.box)), native(form.tabs));
}

TEST_F(ViewBinding, ButtonClickRunsModelClickOnlyWhenEnabled) {
  SendMessageW(native(form.button), BM_CLICK, 0, 0);
  EXPECT_EQ(form.events, (Events{"button"}));
  form.button.Enabled = false;
  SendMessageW(native(form.button), BM_CLICK, 0, 0);
  // The log was not cleared, so a single entry means the click on the disabled button added none.
  EXPECT_EQ(form.events, (Events{"button"}));
}

TEST_F(ViewBinding, CheckBoxOnTabStripSetsModelAndFollowsIt) {
  SendMessageW(native(form.box), BM_CLICK, 0, 0);
  EXPECT_TRUE(form.box.Checked.get());
  form.box.Checked = false;
  EXPECT_EQ(SendMessageW(native(form.box), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ViewBinding, TabClickSelectsModelTabAndRunsItsChange) {
  const HWND tabs = native(form.tabs);
  RECT item{};
  ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item)));
  // The tab's rectangle is in the strip's own client coordinates, the same ones mouse messages
  // carry, so its centre needs no mapping.
  const LPARAM at = win32::pointParam((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tabs, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(form.tabs.TabIndex.get(), 2);
  EXPECT_EQ(form.events, (Events{"tab:2"}));
  form.tabs.TabIndex = 0;
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
}

TEST_F(ViewBinding, ProgressBarFollowsRangePositionAndMarquee) {
  const HWND bar = native(form.bar);
  // The range is set before the position because a native bar clamps its position to its range.
  // This maximum does not fit in 16 bits: cut to its low word, 2295104 would become 1344.
  form.bar.Max = 2295104;
  form.bar.Position = 1000;
  // With FALSE the message returns the upper limit, with TRUE the lower one.
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 2295104);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 1000);
  form.bar.Style = vcl::TProgressBarStyle::pbstMarquee;
  EXPECT_NE(GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE, 0);
  form.bar.Style = vcl::TProgressBarStyle::pbstNormal;
  EXPECT_EQ(GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE, 0);
}

TEST_F(ViewBinding, MenuEntriesRunModelClicks) {
  const HMENU bar = GetMenu(view->window());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(bar, 0)), 1);
  // A menu choice arrives as WM_COMMAND with the entry's id in the low word, zero in the high word
  // and no control handle.
  SendMessageW(view->window(), WM_COMMAND, static_cast<WPARAM>(view->menuIdOf(form.exitItem)), 0);
  SendMessageW(view->window(), WM_COMMAND, static_cast<WPARAM>(view->menuIdOf(form.aboutItem)), 0);
  EXPECT_EQ(form.events, (Events{"exit", "about"}));
}

TEST_F(ViewBinding, CloseRequestGoesThroughModelWhichMayRefuse) {
  int requests = 0;
  bool refuse = true;
  // Setting caNone refuses the close. Leaving the action as it was passed in lets the close go
  // ahead.
  form.OnClose = [&](vcl::TObject*, vcl::TCloseAction& action) {
    ++requests;
    if (refuse) action = vcl::TCloseAction::caNone;
  };
  SendMessageW(view->window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(IsWindowVisible(view->window()));
  EXPECT_FALSE(application.Terminated());
  refuse = false;
  SendMessageW(view->window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(requests, 2);
  EXPECT_FALSE(IsWindowVisible(view->window()));
  EXPECT_TRUE(application.Terminated()) << "the main form's close ends the message loop";
}

TEST_F(ViewBinding, TimerFiresThroughMessageLoopWhileEnabled) {
  int ticks = 0;
  form.timer.Interval = 20;
  form.timer.OnTimer = [&](vcl::TObject*) {
    // The third tick stops the timer and ends the loop; without the Terminate call runLoop would
    // not return from here. The count is still 3 afterwards, so no tick came after the timer was
    // disabled.
    if (++ticks == 3) {
      form.timer.Enabled = false;
      application.Terminate();
    }
  };
  form.timer.Enabled = true;
  runLoop();
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(application.Terminated());
}

TEST_F(ViewBinding, TabKeyMovesFocusInReadingOrder) {
  // Hands a built Tab key press straight to the view's preTranslate, which must claim it, and
  // returns the window that then has the focus. The from window is only named in the message; the
  // focus itself is set beforehand or left by the previous step.
  const auto tabFrom = [this](HWND from, bool shift) {
    MSG message{};
    message.hwnd = from;
    message.message = WM_KEYDOWN;
    message.wParam = VK_TAB;
    if (shift) {
      BYTE keys[256] = {};
      GetKeyboardState(keys);
      // The high bit of a key's byte marks it as held down. SetKeyboardState changes the calling
      // thread's table, which is where GetKeyState looks.
      keys[VK_SHIFT] = 0x80;
      SetKeyboardState(keys);
    }
    EXPECT_TRUE(view->preTranslate(message));
    if (shift) {
      BYTE keys[256] = {};
      GetKeyboardState(keys);
      // Shift is released again, or later Tab presses on this thread would still count as
      // Shift+Tab.
      keys[VK_SHIFT] = 0;
      SetKeyboardState(keys);
    }
    return GetFocus();
  };
  // A combo box with an edit field gives the focus to that inner child, so a child of the control
  // counts as the control.
  const auto within = [](HWND focus, HWND control) { return focus == control || IsChild(control, focus); };
  // Row by row, left to right: list and edit share a row, editable and button the next.
  SetFocus(native(form.list));
  EXPECT_TRUE(within(tabFrom(native(form.list), false), native(form.edit)));
  EXPECT_TRUE(within(tabFrom(GetFocus(), false), native(form.editable)));
  EXPECT_TRUE(within(tabFrom(GetFocus(), true), native(form.edit)));
  // A disabled or hidden control is passed over.
  form.button.Enabled = false;
  // The button would come next after the editable list; as it is disabled, the focus goes on to
  // the check box.
  EXPECT_TRUE(within(tabFrom(native(form.editable), false), native(form.box)));
}

}  // namespace
}  // namespace wintest
