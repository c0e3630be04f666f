// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Late binding through IDispatch: the recording service's objects are reached by class id or ProgID
// and by the names of their methods and properties, each call's HRESULT kept as a status with its
// text.
#include <initializer_list>
#include <string>

#include "platform/recording.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/windows_api.h"

namespace win32 {

// A VARIANT that clears what it holds.
class Variant {
 public:
  Variant() { VariantInit(&value); }
  ~Variant() { VariantClear(&value); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT value;
};

// A BSTR that frees itself.
class Bstr {
 public:
  explicit Bstr(const std::string& utf8);
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  [[nodiscard]] BSTR get() const { return text_; }

 private:
  BSTR text_;
};

// Arguments by value; they borrow what they point to.
VARIANT boolArg(bool value);
VARIANT intArg(std::int32_t value);
VARIANT textArg(const Bstr& text);
VARIANT objectArg(IDispatch* object);
VARIANT unknownArg(IUnknown* object);

// The service's text for a failed HRESULT (com_error_text.h), or what failed with the code in hex.
platform::ServiceStatus statusOf(HRESULT hr, const std::string& what);

// The failure an object raised (DISP_E_EXCEPTION): its own description first, after any deferred
// fill-in; else the text of its code. Frees the strings and clears the record.
platform::ServiceStatus exceptionStatus(EXCEPINFO& exception, const std::string& what);

class DispatchObject {
 public:
  DispatchObject() = default;
  explicit DispatchObject(ComPtr<IDispatch> object) : object_(std::move(object)) {}

  // CoCreateInstance of a class by its id (name is for the failure's text), or by its ProgID.
  static platform::ServiceResult<DispatchObject> create(const GUID& classId, DWORD context, const std::string& name);
  static platform::ServiceResult<DispatchObject> create(const wchar_t* progId, DWORD context);

  // A method call; the result, if any, goes to result.
  platform::ServiceStatus call(const wchar_t* name, std::initializer_list<VARIANT> args, Variant* result = nullptr);
  platform::ServiceStatus get(const wchar_t* name, Variant& result, std::initializer_list<VARIANT> args = {});
  platform::ServiceStatus put(const wchar_t* name, VARIANT value);

  platform::ServiceResult<std::string> getText(const wchar_t* name);
  platform::ServiceResult<std::int32_t> getInt(const wchar_t* name);
  platform::ServiceResult<bool> callBool(const wchar_t* name, std::initializer_list<VARIANT> args);

  [[nodiscard]] IDispatch* get() const { return object_.get(); }

 private:
  platform::ServiceStatus invoke(const wchar_t* name, WORD flags, std::initializer_list<VARIANT> args, Variant* result);
  ComPtr<IDispatch> object_;
};

}  // namespace win32
