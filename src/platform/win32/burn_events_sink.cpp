// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/burn_events_sink.h"

namespace win32 {

// Receives the data writer's events and turns them into a check of the cancel token. References
// handed out by QueryInterface are counted, so the sink lives until the last Release; the
// type-information calls offer nothing, and Invoke ignores its arguments.
HRESULT STDMETHODCALLTYPE BurnEventsSink::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) || IsEqualGUID(iid, kDiscFormat2DataEvents)) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE BurnEventsSink::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE BurnEventsSink::Release() {
  // The new count is kept in a local because delete this ends the member it came from.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE BurnEventsSink::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BurnEventsSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE BurnEventsSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return DISP_E_UNKNOWNNAME;
}

HRESULT STDMETHODCALLTYPE BurnEventsSink::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  if (detached_) return S_OK;
  ++updates_;
  // The token is tested first, so events before a cancel leave cancelSent_ false; exchange then
  // returns false to one caller alone.
  if (cancel_.requested() && !cancelSent_.exchange(true)) cancelWrite_();
  return S_OK;
}

}  // namespace win32
