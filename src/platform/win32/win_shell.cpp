// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_shell.h"

#include <array>

#include "platform/win32/text.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

namespace {

// shell32 exports RealDriveType only by its ordinal.
constexpr WORD kRealDriveTypeOrdinal = 524;

// The label buffer's size, terminating zero included.
constexpr DWORD kLabelCharacters = 99;

}  // namespace

WinShell::WinShell() : shell32_(LoadLibraryW(L"shell32.dll")) {
  if (shell32_ == nullptr) return;
  const FARPROC proc = GetProcAddress(shell32_, ordinalName(kRealDriveTypeOrdinal));
  if (proc != nullptr) {
    // Through the generic function type, which converts to any other without a warning.
    realDriveType_ = reinterpret_cast<RealDriveTypeFn>(reinterpret_cast<void (*)()>(proc));
  }
}

WinShell::~WinShell() {
  if (shell32_ != nullptr) FreeLibrary(shell32_);
}

std::vector<platform::VolumeRow> WinShell::volumes() {
  std::vector<platform::VolumeRow> rows;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    platform::VolumeRow row;
    row.letter = letter;
    row.driveType = driveType(letter - 'A');
    if (row.driveType == platform::kDriveNoRootDir) continue;
    // A network drive is never a raw volume to list, and may take long to answer.
    if (row.driveType < platform::kDriveCdrom && row.driveType != platform::kDriveRemote) {
      row.label = volumeLabel(letter);
      row.freeBytes = freeBytes(std::string(1, letter) + ":\\");
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

platform::Result<std::string> WinShell::volumeLabel(char letter) {
  const std::wstring root = {static_cast<wchar_t>(letter), L':', L'\\'};
  std::array<wchar_t, kLabelCharacters> label{};
  if (!GetVolumeInformationW(root.c_str(), label.data(), kLabelCharacters, nullptr, nullptr, nullptr, nullptr, 0)) {
    return platform::Result<std::string>::failure(GetLastError());
  }
  return platform::Result<std::string>::success(narrow(label.data()));
}

platform::Result<std::uint64_t> WinShell::freeBytes(const std::string& path) {
  ULARGE_INTEGER totalFree{};
  if (!SHGetDiskFreeSpaceExW(widen(path).c_str(), nullptr, nullptr, &totalFree)) {
    return platform::Result<std::uint64_t>::failure(GetLastError());
  }
  return platform::Result<std::uint64_t>::success(totalFree.QuadPart);
}

std::string WinShell::volumeRootOf(const std::string& path) {
  if (path.empty()) return {};
  return std::string(1, path[0]) + ":\\";
}

int WinShell::driveType(int driveNumber) {
  if (realDriveType_ != nullptr) return realDriveType_(driveNumber, FALSE);
  // Without the shell's export the kernel's answer for the drive's root is the closest one.
  const std::wstring root = {static_cast<wchar_t>(L'A' + driveNumber), L':', L'\\'};
  return static_cast<int>(GetDriveTypeW(root.c_str()));
}

void WinShell::openLink(const std::string& address) {
  ShellExecuteW(nullptr, L"open", widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace win32
