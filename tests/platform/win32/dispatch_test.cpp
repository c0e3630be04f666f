// SPDX-License-Identifier: GPL-3.0-or-later
// Late binding as the recording service uses it, tried on an automation object every Windows
// (and Wine) has: arguments in their order, properties read and written, failures with text.
#include "platform/win32/dispatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/win32/com_error_text.h"

namespace wintest {
namespace {

class LateBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = win32::DispatchObject::create(L"Scripting.Dictionary", CLSCTX_INPROC_SERVER);
    ASSERT_TRUE(made.ok()) << made.status.text;
    dictionary = std::move(made.value);
  }
  win32::DispatchObject dictionary;
};

TEST_F(LateBinding, MethodArgumentsArriveInTheirOrder) {
  const win32::Bstr key("uniqueid");
  const win32::Bstr item("E:\\ [VendorProduct]");
  ASSERT_TRUE(dictionary.call(L"Add", {win32::textArg(key), win32::textArg(item)}).ok);
  const auto count = dictionary.getInt(L"Count");
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count.value, 1);
  const auto byKey = dictionary.callBool(L"Exists", {win32::textArg(key)});
  ASSERT_TRUE(byKey.ok());
  EXPECT_TRUE(byKey.value);
  const auto byItem = dictionary.callBool(L"Exists", {win32::textArg(item)});
  ASSERT_TRUE(byItem.ok());
  EXPECT_FALSE(byItem.value) << "the arguments were swapped";
  win32::Variant value;
  ASSERT_TRUE(dictionary.get(L"Item", value, {win32::textArg(key)}).ok);
  ASSERT_EQ(value.value.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(value.value.bstrVal), L"E:\\ [VendorProduct]");
}

TEST_F(LateBinding, PropertyIsWrittenAndReadBack) {
  ASSERT_TRUE(dictionary.put(L"CompareMode", win32::intArg(1)).ok);
  const auto mode = dictionary.getInt(L"CompareMode");
  ASSERT_TRUE(mode.ok());
  EXPECT_EQ(mode.value, 1);
}

TEST_F(LateBinding, FailuresComeBackWithText) {
  const platform::ServiceStatus unknown = dictionary.call(L"EjectMedia", {});
  EXPECT_FALSE(unknown.ok);
  EXPECT_FALSE(unknown.text.empty());
  // The object's own error: a key added twice.
  const win32::Bstr key("k");
  ASSERT_TRUE(dictionary.call(L"Add", {win32::textArg(key), win32::intArg(1)}).ok);
  const platform::ServiceStatus twice = dictionary.call(L"Add", {win32::textArg(key), win32::intArg(2)});
  EXPECT_FALSE(twice.ok);
  EXPECT_FALSE(twice.text.empty());
  EXPECT_FALSE(win32::DispatchObject().call(L"Count", {}).ok) << "no call goes through an object that was not made";
}

// The recording service's codes are in no table of the system: the kept texts name them.
TEST(ImapiTexts, DocumentedCodesReadAsTextsNotAsNumbers) {
  struct Case {
    std::uint32_t code;
    const char* text;
  };
  for (const Case& c :
       {Case{0xC0AA0202, "There is no disc in the drive."}, Case{0xC0AA0002, "The request was cancelled."},
        Case{0xC0AA0404, "The image is too large for the disc in the drive."},
        Case{0x80AA0904, "The disc in the drive cannot be erased."},
        Case{0x80AA0908, "The drive did not spin the disc up for the erase."},
        Case{0xC0AA090B, "The client name given for the erase is not valid."}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(win32::documentedImapiText(c.code), c.text);
    const platform::ServiceStatus status = win32::statusOf(static_cast<HRESULT>(c.code), "Write");
    EXPECT_FALSE(status.ok);
    // imapi2.dll's own table wins where the system has one; either way no bare number.
    EXPECT_EQ(status.text, win32::comErrorText(c.code));
    EXPECT_EQ(status.text.find("0xC0AA"), std::string::npos);
  }
  EXPECT_EQ(win32::documentedImapiText(0x80070002), "");
}

HRESULT __stdcall fillIn(EXCEPINFO* exception) {
  exception->bstrDescription = SysAllocString(L"The media in the drive is not writable.");
  exception->scode = static_cast<HRESULT>(0xC0AA0406);
  return S_OK;
}

TEST(ImapiTexts, TheObjectsOwnDescriptionComesFirstAlsoWhenFilledInLate) {
  EXCEPINFO late{};
  late.pfnDeferredFillIn = fillIn;
  EXPECT_EQ(win32::exceptionStatus(late, "Write").text, "The media in the drive is not writable.");
  EXPECT_EQ(late.bstrDescription, nullptr) << "the record's strings are freed";

  // Without a description: the text of its code.
  EXCEPINFO bare{};
  bare.scode = static_cast<HRESULT>(0xC0AA0405);
  const platform::ServiceStatus status = win32::exceptionStatus(bare, "Write");
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.text, win32::comErrorText(0xC0AA0405));
}

}  // namespace
}  // namespace wintest
