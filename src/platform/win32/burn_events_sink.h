// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The burn's cancel, done as IMAPI2 documents it: a DDiscFormat2DataEvents sink advised on the
// data writer; at each Update the service sends while it writes, the sink looks at the burn's
// cancel token and, once it is asked for, calls CancelWrite (through cancelWrite) once. The sink
// is a plain IDispatch: the event interface is a dispinterface with one method, so every call is
// an Update. It holds no lock, and the thread that closes the window makes no COM call at all.
#include <atomic>
#include <functional>

#include "platform/cancel_token.h"
#include "platform/win32/windows_api.h"

namespace win32 {

// The event interface of the data writer, as IMAPI2's documentation gives it.
inline constexpr GUID kDiscFormat2DataEvents = {
    0x2735413C, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};

// A COM object is deleted by its own Release, never through a pointer to its interface, whose
// destructor COM leaves non-virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class BurnEventsSink final : public IDispatch {
 public:
  // Made with one reference, which the maker owns.
  BurnEventsSink(const platform::CancelToken& cancel, std::function<void()> cancelWrite)
      : cancel_(cancel), cancelWrite_(std::move(cancelWrite)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* badArgument) override;

  // After the write: a late event does nothing.
  void detach() { detached_ = true; }
  [[nodiscard]] int updates() const { return updates_; }

 private:
  ~BurnEventsSink() = default;

  std::atomic<ULONG> references_{1};
  const platform::CancelToken& cancel_;
  std::function<void()> cancelWrite_;
  std::atomic<bool> detached_{false};
  std::atomic<bool> cancelSent_{false};
  std::atomic<int> updates_{0};
};
#pragma GCC diagnostic pop

}  // namespace win32
