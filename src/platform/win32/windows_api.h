// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way this layer includes the Windows headers: Unicode, no min/max macros, and the
// common-control and shell declarations the layer uses.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// windows.h comes first: the others build on its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winioctl.h>
// clang-format on
