// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_dialogs.h"

#include <vector>

#include "platform/win32/text.h"
#include "platform/win32/windows_api.h"

namespace win32 {

namespace {

// Turns the platform's message-box and file-dialog requests into Win32 calls and their answers
// back into platform values. A message box joins one button flag and one icon flag, and the
// pressed button's id becomes a MsgResult. Opening and saving share one routine that differs only
// in the system function it calls.
UINT buttonFlags(platform::MsgButtons buttons) {
  switch (buttons) {
    case platform::MsgButtons::Ok:
      return MB_OK;
    case platform::MsgButtons::YesNo:
      return MB_YESNO;
    case platform::MsgButtons::YesNoCancel:
      return MB_YESNOCANCEL;
  }
  return MB_OK;
}

UINT iconFlags(platform::MsgIcon icon) {
  switch (icon) {
    case platform::MsgIcon::None:
      return 0;
    case platform::MsgIcon::Error:
      return MB_ICONERROR;
    case platform::MsgIcon::Information:
      return MB_ICONINFORMATION;
  }
  return 0;
}

platform::MsgResult resultOf(int answer) {
  switch (answer) {
    case IDYES:
      return platform::MsgResult::Yes;
    case IDNO:
      return platform::MsgResult::No;
    case IDCANCEL:
      return platform::MsgResult::Cancel;
    default:
      return platform::MsgResult::Ok;
  }
}

// Room for the longest path the system takes.
constexpr DWORD kNameCharacters = 32768;

std::optional<std::string> runFileDialog(HWND owner, const std::string& filter, bool save) {
  // Held in a local because the dialog structure keeps only a pointer into it, which must stay
  // valid until the call returns.
  const std::wstring filterText = dialogFilter(filter);
  // Zero-filled because the dialog reads this buffer as the initial file name; a leading zero
  // means none.
  std::vector<wchar_t> name(kNameCharacters, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filterText.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = kNameCharacters;
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  // A cancelled dialog and a failed one both return zero, so the caller sees nullopt for either.
  if (!chosen) return std::nullopt;
  return narrow(name.data());
}

}  // namespace

// Swaps each bar for a zero in place, then ends the list: "ISO|*.iso" (9 characters) becomes
// "ISO", zero, "*.iso", zero, zero (11).
std::wstring dialogFilter(const std::string& filter) {
  std::wstring out = widen(filter);
  for (wchar_t& c : out) {
    if (c == L'|') c = L'\0';
  }
  out.push_back(L'\0');
  out.push_back(L'\0');
  return out;
}

platform::MsgResult WinDialogs::messageBox(const std::string& text, const std::string& caption,
                                           platform::MsgButtons buttons, platform::MsgIcon icon) {
  // The widened temporaries live until the full expression ends, so both pointers hold while the
  // box is open.
  return resultOf(
      MessageBoxW(nullptr, widen(text).c_str(), widen(caption).c_str(), buttonFlags(buttons) | iconFlags(icon)));
}

std::optional<std::string> WinDialogs::saveFileName(const std::string& filter) {
  return runFileDialog(owner_, filter, true);
}

std::optional<std::string> WinDialogs::openFileName(const std::string& filter) {
  return runFileDialog(owner_, filter, false);
}

}  // namespace win32
