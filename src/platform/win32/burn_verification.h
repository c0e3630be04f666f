// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data writer's burn verification (IMAPI2's IBurnVerification, an IUnknown interface beside
// the writer's IDispatch): at the full level the service reads the whole written session back
// after Write and compares a checksum with the stream it burnt; a disc that does not hold it
// fails the Write with the service's own error, which names no sector.
#include "platform/recording.h"
#include "platform/win32/windows_api.h"

namespace win32 {

// The interface as IMAPI2's documentation gives it.
inline constexpr GUID kBurnVerification = {
    0xD2FFD834, 0x958B, 0x426D, {0x84, 0x70, 0x2A, 0x13, 0x87, 0x9C, 0x6A, 0x91}};
inline constexpr int kBurnVerificationFull = 2;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
struct BurnVerificationCalls : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE put_BurnVerificationLevel(int level) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BurnVerificationLevel(int* level) = 0;
};
#pragma GCC diagnostic pop

// Asks the writer for the full verification before its Write. A writer that does not offer it
// fails with a text that says so: a burn asked to be verified is then not written at all.
platform::ServiceStatus requestFullVerification(IUnknown* writer);

}  // namespace win32
