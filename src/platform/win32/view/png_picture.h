// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PNG picture kept in the program's resources, decoded by the imaging component into a bitmap
// laid on a background colour.
#include <string>

#include "platform/win32/windows_api.h"

namespace win32 {

// Null when there is no such resource or it does not decode. The caller deletes the bitmap.
HBITMAP loadPngResource(const std::wstring& name, COLORREF background);

}  // namespace win32
