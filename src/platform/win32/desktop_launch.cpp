// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/desktop_launch.h"

#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>

#include "platform/win32/com_ptr.h"
#include "platform/win32/windows_api.h"

namespace win32 {

namespace {

// A VARIANT cleared on the way out.
struct Variant {
  VARIANT value;
  // VariantClear reads the type tag, so the tag must be set to VT_EMPTY before anything can end
  // the object's life.
  Variant() { VariantInit(&value); }
  ~Variant() { VariantClear(&value); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

// Owns a BSTR, which carries its length in front of the characters; a plain wide string has no
// such prefix and cannot stand in for one. Copying is deleted because two owners would free the
// same string twice.
struct Bstr {
  BSTR value;
  explicit Bstr(const std::wstring& text) : value(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(value); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
};

// The desktop window's shell view, reached through the shell's list of its windows, and from it
// the shell's automation object, which runs in Explorer's process.
ComPtr<IShellDispatch2> desktopShell() {
  // Each step below needs the interface from the one before it, and a failure at any of them
  // returns an empty pointer; the ComPtr locals release what was gathered so far.
  ComPtr<IShellWindows> windows;
  if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                              reinterpret_cast<void**>(windows.put())))) {
    return {};
  }
  Variant location;
  location.value.vt = VT_I4;
  location.value.lVal = CSIDL_DESKTOP;
  Variant root;
  long window = 0;
  ComPtr<IDispatch> desktop;
  // The result is compared with S_OK because S_FALSE also counts as success for FAILED.
  // SWFO_NEEDDISPATCH asks for the window's IDispatch, from which the rest of the chain starts.
  if (windows->FindWindowSW(&location.value, &root.value, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.put()) !=
          S_OK ||
      !desktop) {
    return {};
  }
  ComPtr<IServiceProvider> services;
  if (FAILED(desktop->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(services.put())))) return {};
  ComPtr<IShellBrowser> browser;
  if (FAILED(
          services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, reinterpret_cast<void**>(browser.put())))) {
    return {};
  }
  ComPtr<IShellView> view;
  if (FAILED(browser->QueryActiveShellView(view.put())) || !view) return {};
  ComPtr<IDispatch> background;
  // The view's background object, rather than its items, leads to the folder view's automation
  // interface and so to the application object.
  if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, reinterpret_cast<void**>(background.put())))) {
    return {};
  }
  ComPtr<IShellFolderViewDual> folderView;
  if (FAILED(background->QueryInterface(IID_IShellFolderViewDual, reinterpret_cast<void**>(folderView.put())))) {
    return {};
  }
  ComPtr<IDispatch> application;
  if (FAILED(folderView->get_Application(application.put())) || !application) return {};
  ComPtr<IShellDispatch2> shell;
  if (FAILED(application->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(shell.put())))) return {};
  // The returned pointer holds its own reference, so the shell object outlives the release of the
  // intermediate ones.
  return shell;
}

}  // namespace

bool openThroughDesktop(const std::wstring& address) {
  const ComPtr<IShellDispatch2> shell = desktopShell();
  if (!shell) return false;
  const Bstr file(address);
  // Left as VT_EMPTY, arguments and folder count as not given.
  Variant arguments;
  Variant folder;
  Variant operation;
  operation.value.vt = VT_BSTR;
  // The VARIANT owns this string: its destructor frees it through VariantClear, so it needs no
  // Bstr around it.
  operation.value.bstrVal = SysAllocString(L"open");
  Variant show;
  show.value.vt = VT_I4;
  show.value.lVal = SW_SHOWNORMAL;
  // The VARIANTs are passed by value as shallow copies; the locals keep ownership and free their
  // contents after the call returns.
  return SUCCEEDED(shell->ShellExecute(file.value, arguments.value, folder.value, operation.value, show.value));
}

}  // namespace win32
