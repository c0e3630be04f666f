// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Windows headers' macros that cast in the old style, wrapped once here so the rest of the
// layer builds under -Wold-style-cast.
#include "platform/win32/windows_api.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wconversion"

namespace win32 {

inline HANDLE invalidHandle() { return INVALID_HANDLE_VALUE; }
inline HWND messageOnlyParent() { return HWND_MESSAGE; }
inline HWND bottomOfZOrder() { return HWND_BOTTOM; }
inline HWND topOfZOrder() { return HWND_TOP; }
// The null instance selects the system's predefined cursor, which is shared and must not be
// destroyed.
inline HCURSOR arrowCursor() { return LoadCursorW(nullptr, IDC_ARROW); }
// The ordinal itself becomes the pointer's value, so the result must never be read as a string.
inline LPCSTR ordinalName(WORD ordinal) { return MAKEINTRESOURCEA(ordinal); }
inline LPCWSTR resourceId(WORD id) { return MAKEINTRESOURCEW(id); }
inline LPCWSTR rcDataType() { return RT_RCDATA; }
// The system owns this brush: callers must not delete it.
inline HBRUSH systemBrush(int colorIndex) { return GetSysColorBrush(colorIndex); }
// Widening to INT_PTR first gives the integer a pointer's size before the cast.
inline HMENU childId(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }
inline WORD lowWord(WPARAM value) { return LOWORD(value); }
inline WORD highWord(WPARAM value) { return HIWORD(value); }
// Keeps 16 bits of each, x low and y high: (10, 20) gives 0x0014000A, and a negative coordinate
// needs sign extension when unpacked.
inline LPARAM pointParam(int x, int y) { return MAKELPARAM(x, y); }
// Tests the sign only, so S_FALSE (1) counts as success.
inline bool failed(HRESULT hr) { return FAILED(hr); }
// Zero stays S_OK; 5 becomes 0x80070005.
inline HRESULT fromWin32(DWORD code) { return HRESULT_FROM_WIN32(code); }
inline LANGID userDefaultLanguage() { return MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT); }
inline HBRUSH stockBrush(int which) { return static_cast<HBRUSH>(GetStockObject(which)); }
inline LRESULT brushResult(HBRUSH brush) { return reinterpret_cast<LRESULT>(brush); }
inline WPARAM fontParam(HFONT font) { return reinterpret_cast<WPARAM>(font); }
// Passes only the address: the text must outlive the message's handling.
inline LPARAM textParam(const wchar_t* text) { return reinterpret_cast<LPARAM>(text); }

}  // namespace win32

#pragma GCC diagnostic pop
