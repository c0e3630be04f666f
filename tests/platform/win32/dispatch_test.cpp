// Late binding as the recording service uses it, tried on an automation object every Windows
// (and Wine) has: arguments in their order, properties read and written, failures with text.
#include "platform/win32/dispatch.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace wintest
