// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/dispatch.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win32/com_apartment.h"
#include "platform/win32/com_error_text.h"
#include "platform/win32/text.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

Bstr::Bstr(const std::string& utf8) : text_(SysAllocString(widen(utf8).c_str())) {}

VARIANT boolArg(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT intArg(std::int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

VARIANT textArg(const Bstr& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text.get();
  return v;
}

VARIANT objectArg(IDispatch* object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  return v;
}

VARIANT unknownArg(IUnknown* object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = object;
  return v;
}

platform::ServiceStatus statusOf(HRESULT hr, const std::string& what) {
  if (!failed(hr)) return platform::ServiceStatus::success();
  std::string text = comErrorText(static_cast<std::uint32_t>(hr));
  if (text.empty()) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    text = what + ": " + code;
  }
  return platform::ServiceStatus::failure(text);
}

platform::ServiceStatus exceptionStatus(EXCEPINFO& exception, const std::string& what) {
  // An object may leave the fields to be filled in only when asked.
  if (exception.pfnDeferredFillIn != nullptr) (void)exception.pfnDeferredFillIn(&exception);
  const std::string description = exception.bstrDescription != nullptr ? narrow(exception.bstrDescription) : "";
  const HRESULT code = exception.scode != 0 ? exception.scode : DISP_E_EXCEPTION;
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  exception = EXCEPINFO{};
  // The object's own words come first: they name what went wrong in this call.
  if (!description.empty()) return platform::ServiceStatus::failure(description);
  platform::ServiceStatus status = statusOf(code, what);
  if (status.ok) status = platform::ServiceStatus::failure(what);
  return status;
}

platform::ServiceResult<DispatchObject> DispatchObject::create(const GUID& classId, DWORD context,
                                                               const std::string& name) {
  ensureComOnThisThread();
  ComPtr<IDispatch> object;
  const HRESULT hr = CoCreateInstance(classId, nullptr, context, IID_IDispatch, reinterpret_cast<void**>(object.put()));
  if (failed(hr)) return {statusOf(hr, name), {}};
  return {platform::ServiceStatus::success(), DispatchObject(std::move(object))};
}

platform::ServiceResult<DispatchObject> DispatchObject::create(const wchar_t* progId, DWORD context) {
  ensureComOnThisThread();
  CLSID classId{};
  const HRESULT hr = CLSIDFromProgID(progId, &classId);
  if (failed(hr)) return {statusOf(hr, narrow(progId)), {}};
  return create(classId, context, narrow(progId));
}

platform::ServiceStatus DispatchObject::invoke(const wchar_t* name, WORD flags, std::initializer_list<VARIANT> args,
                                               Variant* result) {
  if (!object_) return platform::ServiceStatus::failure(narrow(name) + ": no object");
  DISPID id = 0;
  auto* member = const_cast<LPOLESTR>(name);
  HRESULT hr = object_->GetIDsOfNames(IID_NULL, &member, 1, LOCALE_USER_DEFAULT, &id);
  if (failed(hr)) return statusOf(hr, narrow(name));
  // IDispatch takes its arguments last first.
  std::vector<VARIANT> reversed(args.begin(), args.end());
  std::reverse(reversed.begin(), reversed.end());
  DISPPARAMS params{};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  DISPID putId = DISPID_PROPERTYPUT;
  if ((flags & DISPATCH_PROPERTYPUT) != 0) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  EXCEPINFO exception{};
  UINT badArgument = 0;
  hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result != nullptr ? &result->value : nullptr,
                       &exception, &badArgument);
  if (hr == DISP_E_EXCEPTION) return exceptionStatus(exception, narrow(name));
  return statusOf(hr, narrow(name));
}

platform::ServiceStatus DispatchObject::call(const wchar_t* name, std::initializer_list<VARIANT> args,
                                             Variant* result) {
  return invoke(name, DISPATCH_METHOD, args, result);
}

platform::ServiceStatus DispatchObject::get(const wchar_t* name, Variant& result, std::initializer_list<VARIANT> args) {
  return invoke(name, DISPATCH_PROPERTYGET, args, &result);
}

platform::ServiceStatus DispatchObject::put(const wchar_t* name, VARIANT value) {
  return invoke(name, DISPATCH_PROPERTYPUT, {value}, nullptr);
}

platform::ServiceResult<std::string> DispatchObject::getText(const wchar_t* name) {
  Variant value;
  platform::ServiceStatus status = get(name, value);
  if (!status.ok) return {status, {}};
  const HRESULT hr = VariantChangeType(&value.value, &value.value, 0, VT_BSTR);
  if (failed(hr)) return {statusOf(hr, narrow(name)), {}};
  return {status, narrow(value.value.bstrVal)};
}

platform::ServiceResult<std::int32_t> DispatchObject::getInt(const wchar_t* name) {
  Variant value;
  platform::ServiceStatus status = get(name, value);
  if (!status.ok) return {status, {}};
  const HRESULT hr = VariantChangeType(&value.value, &value.value, 0, VT_I4);
  if (failed(hr)) return {statusOf(hr, narrow(name)), {}};
  return {status, value.value.lVal};
}

platform::ServiceResult<bool> DispatchObject::callBool(const wchar_t* name, std::initializer_list<VARIANT> args) {
  Variant value;
  platform::ServiceStatus status = call(name, args, &value);
  if (!status.ok) return {status, false};
  const HRESULT hr = VariantChangeType(&value.value, &value.value, 0, VT_BOOL);
  if (failed(hr)) return {statusOf(hr, narrow(name)), false};
  return {status, value.value.boolVal != VARIANT_FALSE};
}

}  // namespace win32
