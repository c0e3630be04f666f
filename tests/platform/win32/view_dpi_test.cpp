// SPDX-License-Identifier: GPL-3.0-or-later
// The native view at another scale: every place, size and the font follow dpi / 96 of the
// model's figures, and a change of scale (WM_DPICHANGED) redraws everything at the new one.
#include <gtest/gtest.h>

#include "platform/win32/view/dpi.h"
#include "platform/win32/windows_macros.h"
#include "view_fixture.h"

namespace wintest {
namespace {

class ViewDpi : public ViewFixture {
 protected:
  // The control's place in its parent's client area.
  static RECT placeOf(HWND control) {
    RECT at{};
    GetWindowRect(control, &at);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&at), 2);
    return at;
  }
  static int fontHeight(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
  }
  // The system's suggestion: the window moved a little, its client area the model's at the new
  // scale. Returns it.
  RECT changeDpi(int dpi) {
    RECT suggested{};
    GetWindowRect(view->window(), &suggested);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(view->window(), GWL_STYLE)), TRUE,
                       static_cast<DWORD>(GetWindowLongPtrW(view->window(), GWL_EXSTYLE)));
    RECT client{};
    GetClientRect(view->window(), &client);
    const int frameWidth = (suggested.right - suggested.left) - client.right;
    const int frameHeight = (suggested.bottom - suggested.top) - client.bottom;
    OffsetRect(&suggested, 7, 5);
    suggested.right = suggested.left + MulDiv(form.Width - (frame.right - frame.left), dpi, 96) + frameWidth;
    suggested.bottom = suggested.top + MulDiv(client.bottom, dpi, view->dpi()) + frameHeight;
    SendMessageW(view->window(), win32::kDpiChangedMessage, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    return suggested;
  }
  void expectScaled(const vcl::TControl& control, int dpi) {
    const RECT at = placeOf(native(control));
    EXPECT_EQ(at.left, MulDiv(control.Left, dpi, 96)) << control.Name();
    EXPECT_EQ(at.top, MulDiv(control.Top, dpi, 96)) << control.Name();
    EXPECT_EQ(at.right - at.left, MulDiv(control.Width, dpi, 96)) << control.Name();
  }
};

TEST_F(ViewDpi, EveryPlaceSizeAndTheFontFollowAChangeOfScale) {
  const int start = view->dpi();
  ASSERT_EQ(start, 96) << "the suite runs at 96 DPI";
  const RECT caption96 = placeOf(native(form.text));
  for (const int dpi : {144, 120, start}) {
    SCOPED_TRACE(dpi);
    const RECT suggested = changeDpi(dpi);
    EXPECT_EQ(view->dpi(), dpi);
    // The window takes the rectangle the system suggested, place and size.
    RECT now{};
    GetWindowRect(view->window(), &now);
    EXPECT_TRUE(EqualRect(&now, &suggested) != FALSE)
        << now.left << "," << now.top << " " << now.right - now.left << "x" << now.bottom - now.top;
    for (const vcl::TControl* control :
         {static_cast<vcl::TControl*>(&form.button), static_cast<vcl::TControl*>(&form.edit),
          static_cast<vcl::TControl*>(&form.frame), static_cast<vcl::TControl*>(&form.bar),
          static_cast<vcl::TControl*>(&form.box), static_cast<vcl::TControl*>(&form.tabs)}) {
      expectScaled(*control, dpi);
    }
    const RECT button = placeOf(native(form.button));
    EXPECT_EQ(button.bottom - button.top, MulDiv(form.button.Height, dpi, 96));
    // The font grows up to the scaled height, no further than keeps each caption within its
    // scaled width (text grows faster than its height): a label never runs under its figure.
    EXPECT_LE(-fontHeight(native(form.button)), MulDiv(form.FontHeight, dpi, 96));
    EXPECT_GE(-fontHeight(native(form.button)), MulDiv(form.FontHeight, dpi, 96) - 2);
    const RECT caption = placeOf(native(form.text));
    EXPECT_LE(caption.right - caption.left, MulDiv(caption96.right - caption96.left, dpi, 96) + 2);
    // The list's rows and its selection field grow with the font, so the text is not clipped.
    EXPECT_EQ(SendMessageW(native(form.list), CB_GETITEMHEIGHT, 0, 0), MulDiv(15, dpi, 96));
    // The client area is the model's at this scale.
    RECT client{};
    GetClientRect(view->window(), &client);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(view->window(), GWL_STYLE)), TRUE,
                       static_cast<DWORD>(GetWindowLongPtrW(view->window(), GWL_EXSTYLE)));
    EXPECT_NEAR(client.right, MulDiv(form.Width - (frame.right - frame.left), dpi, 96), 1);
  }
}

TEST_F(ViewDpi, AModelChangeAfterAChangeOfScaleLandsScaled) {
  changeDpi(144);
  form.button.Left = 100;
  form.button.Width = 80;
  expectScaled(form.button, 144);
  changeDpi(96);
  expectScaled(form.button, 96);
}

}  // namespace
}  // namespace wintest
