// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen's scale as the window sees it. The model's places, sizes and font are 96-DPI
// figures; a view scales each by dpi / 96.
#include "platform/win32/windows_api.h"

namespace win32 {

inline constexpr int kBaseDpi = 96;
// Sent when the window moves to a screen of another scale, or the scale changes.
inline constexpr UINT kDpiChangedMessage = 0x02E0;

// The window's DPI (per monitor where the system knows it), else the screen's.
int windowDpi(HWND window);
// The window rectangle around client at dpi, as AdjustWindowRectEx computes it at that scale.
RECT outerAtDpi(RECT client, DWORD style, bool menu, DWORD exStyle, int dpi);
// value at dpi, from its 96-DPI figure.
inline int atDpi(int value, int dpi) { return MulDiv(value, dpi, kBaseDpi); }

}  // namespace win32
