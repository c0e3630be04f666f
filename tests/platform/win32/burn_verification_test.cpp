// SPDX-License-Identifier: GPL-3.0-or-later
// The data writer's full burn verification, asked of stand-ins for the writer: what a burn with
// Verify sets before its write, and how a writer without it is refused.
#include "platform/win32/burn_verification.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/windows_macros.h"

namespace wintest {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// A writer that offers the verification interface (or, with offers false, only IUnknown).
class StandInWriter final : public win32::BurnVerificationCalls {
 public:
  explicit StandInWriter(bool offers, HRESULT putAnswer = S_OK) : offers_(offers), putAnswer_(putAnswer) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualGUID(iid, IID_IUnknown) || (offers_ && IsEqualGUID(iid, win32::kBurnVerification))) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE put_BurnVerificationLevel(int value) override {
    level = value;
    return putAnswer_;
  }
  HRESULT STDMETHODCALLTYPE get_BurnVerificationLevel(int* value) override {
    *value = level;
    return S_OK;
  }

  ULONG references = 1;
  int level = 1;  // the service's own default: quick

 private:
  bool offers_;
  HRESULT putAnswer_;
};
#pragma GCC diagnostic pop

TEST(BurnVerification, AWriterThatOffersItIsSetToFullAndItsReferenceGivenBack) {
  StandInWriter writer(true);
  const platform::ServiceStatus status = win32::requestFullVerification(&writer);
  EXPECT_TRUE(status.ok) << status.text;
  EXPECT_EQ(writer.level, 2);
  EXPECT_EQ(writer.references, 1u);
}

TEST(BurnVerification, AWriterWithoutItOrThatRefusesTheLevelFailsWithAText) {
  StandInWriter without(false);
  const platform::ServiceStatus missing = win32::requestFullVerification(&without);
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.text.find("cannot verify"), std::string::npos) << missing.text;
  EXPECT_EQ(without.references, 1u);

  StandInWriter refusing(true, E_INVALIDARG);
  const platform::ServiceStatus refused = win32::requestFullVerification(&refusing);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.text.empty());
  EXPECT_EQ(refusing.references, 1u);
}

}  // namespace
}  // namespace wintest
