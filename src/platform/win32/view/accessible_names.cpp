// SPDX-License-Identifier: GPL-3.0-or-later
// Names for screen readers (MSAA): each native control gets the model's name for it through the
// system's annotation service, so a figure reads with its label ("Total Sectors: 131072") and a
// selector by its frame, whatever the stacking order.
#include "platform/vcl/view_binding.h"
#include "platform/win32/text.h"
#include "platform/win32/view/form_view.h"

namespace win32 {

namespace {

// {B5F8350B-0548-48B1-A6EE-88BD00B4A5E7}
constexpr GUID kAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
// {6E26E776-04F0-495D-80E4-3330352E3169}
constexpr GUID kIAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
// {608D3DF8-8128-4AA7-A428-F55E49267291}
constexpr GUID kPropIdAccName = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

}  // namespace

void FormView::nameControls() {
  if (FAILED(CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIAccPropServices,
                              reinterpret_cast<void**>(accessibility_.put())))) {
    return;  // no annotation service (no COM on this thread): the controls keep the system's names
  }
  const auto names = [this]() {
    for (const auto& [component, native] : natives_) {
      const auto* control = dynamic_cast<const vcl::TControl*>(component);
      if (control == nullptr) continue;
      const std::wstring name = widen(vcl::accessibleName(*control));
      if (accessibleNames_[native] == name) continue;
      accessibleNames_[native] = name;
      accessibility_->SetHwndPropStr(native, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kPropIdAccName,
                                     name.c_str());
    }
  };
  names();
  vcl::watchNames(form_, subscriptions_, names);
}

std::wstring FormView::accessibleNameOf(HWND native) const {
  const auto it = accessibleNames_.find(native);
  return it == accessibleNames_.end() ? std::wstring() : it->second;
}

}  // namespace win32
