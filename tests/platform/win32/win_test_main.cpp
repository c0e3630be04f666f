// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows tests' entry: the main thread joins COM and loads the common controls as the
// program does.
#include <gtest/gtest.h>

#include "platform/win32/com_apartment.h"

int wmain(int argc, wchar_t** argv) {
  const win32::ComApartment com(COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
