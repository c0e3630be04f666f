// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/burn_verification.h"

#include "platform/win32/com_ptr.h"
#include "platform/win32/dispatch.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

namespace {

// Switches a data writer to full verification through a separate interface that it is asked for by
// GUID. A writer without that interface yields this fixed text, while a refused level yields a
// status built from its HRESULT.
constexpr const char* kNoVerification =
    "This system's recording service cannot verify a burn. Clear Verify to burn the disc without it.";

}  // namespace

platform::ServiceStatus requestFullVerification(IUnknown* writer) {
  ComPtr<BurnVerificationCalls> verification;
  // The null test comes first, so QueryInterface is never called through a null writer.
  if (writer == nullptr ||
      failed(writer->QueryInterface(kBurnVerification, reinterpret_cast<void**>(verification.put())))) {
    return platform::ServiceStatus::failure(kNoVerification);
  }
  const HRESULT set = verification->put_BurnVerificationLevel(kBurnVerificationFull);
  if (failed(set)) return statusOf(set, "BurnVerificationLevel");
  return platform::ServiceStatus::success();
}

}  // namespace win32
