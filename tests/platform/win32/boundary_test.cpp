// SPDX-License-Identifier: GPL-3.0-or-later
// What crosses the boundary to the Windows API: text, dialog filters, HRESULTs as statuses.
#include <gtest/gtest.h>

#include "platform/win32/dispatch.h"
#include "platform/win32/system_message.h"
#include "platform/win32/text.h"
#include "platform/win32/win_dialogs.h"
#include "platform/win32/windows_macros.h"

namespace wintest {
namespace {

TEST(Boundary, TextRoundTripsThroughUtf16) {
  const std::string label = "Shkarkime \xC3\xA7\xC3\xAB \xE2\x82\xAC";  // "Shkarkime çë €"
  const std::wstring wide = win32::widen(label);
  EXPECT_EQ(wide, L"Shkarkime \u00e7\u00eb \u20ac");
  EXPECT_EQ(win32::narrow(wide), label);
  EXPECT_EQ(win32::widen(""), L"");
}

TEST(Boundary, DialogFilterKeepsDescriptionAndPatternWithTheirBlanks) {
  const std::wstring filter = win32::dialogFilter("*.dskraw | *.dskraw");
  EXPECT_EQ(filter, std::wstring(L"*.dskraw \0 *.dskraw\0\0", 21));
  EXPECT_EQ(win32::dialogFilter("*.iso | *.iso"), std::wstring(L"*.iso \0 *.iso\0\0", 15));
}

TEST(Boundary, FailedHresultCarriesTheSystemsText) {
  EXPECT_TRUE(win32::statusOf(S_OK, "Write").ok);
  EXPECT_TRUE(win32::statusOf(S_FALSE, "Write").ok);
  const platform::ServiceStatus notFound = win32::statusOf(win32::fromWin32(ERROR_FILE_NOT_FOUND), "Write");
  EXPECT_FALSE(notFound.ok);
  EXPECT_EQ(notFound.text, win32::systemMessage(static_cast<std::uint32_t>(win32::fromWin32(ERROR_FILE_NOT_FOUND))));
  EXPECT_FALSE(notFound.text.empty());
  // A code the system has no text for still fails, named with its code.
  const platform::ServiceStatus unknown = win32::statusOf(static_cast<HRESULT>(0xC0AA0001), "EraseMedia");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.text, "EraseMedia: 0xC0AA0001");
}

}  // namespace
}  // namespace wintest
