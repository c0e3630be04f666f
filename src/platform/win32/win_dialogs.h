// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes and the common file dialogs, all without an owner window.
#include "platform/dialogs.h"

namespace win32 {

class WinDialogs final : public platform::DialogService {
 public:
  platform::MsgResult messageBox(const std::string& text, const std::string& caption, platform::MsgButtons buttons,
                                 platform::MsgIcon icon) override;
  std::optional<std::string> saveFileName(const std::string& filter) override;
  std::optional<std::string> openFileName(const std::string& filter) override;
};

// "description|pattern" as the dialog wants it: pairs of zero-ended texts, one more zero at the
// end. The texts keep their blanks.
std::wstring dialogFilter(const std::string& filter);

}  // namespace win32
