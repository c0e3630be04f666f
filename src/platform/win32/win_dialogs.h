// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes, without an owner window, and the common file dialogs, owned by the main window
// so that it takes no click while one is open.
#include "platform/dialogs.h"
#include "platform/win32/windows_api.h"

namespace win32 {

class WinDialogs final : public platform::DialogService {
 public:
  platform::MsgResult messageBox(const std::string& text, const std::string& caption, platform::MsgButtons buttons,
                                 platform::MsgIcon icon) override;
  std::optional<std::string> saveFileName(const std::string& filter) override;
  std::optional<std::string> openFileName(const std::string& filter) override;

  // The window that owns the file dialogs (none until it is set).
  void setOwner(HWND owner) { owner_ = owner; }

 private:
  HWND owner_ = nullptr;
};

// "description|pattern" as the dialog wants it: pairs of zero-ended texts, one more zero at the
// end. The texts keep their blanks.
std::wstring dialogFilter(const std::string& filter);

}  // namespace win32
