// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_shell.h"

#include <array>
#include <vector>

#include "platform/win32/desktop_launch.h"
#include "platform/win32/long_path.h"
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
  // Any folder of the volume answers, a network share's or a folder-mounted volume's too. What
  // this user may still fill: a disk quota leaves less than the volume's free space.
  ULARGE_INTEGER freeToCaller{};
  if (!GetDiskFreeSpaceExW(longPath(path).c_str(), &freeToCaller, nullptr, nullptr)) {
    return platform::Result<std::uint64_t>::failure(GetLastError());
  }
  return platform::Result<std::uint64_t>::success(freeToCaller.QuadPart);
}

std::string WinShell::volumeRootOf(const std::string& path) {
  // The file's own folder: the file itself is yet to be made.
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return path;
  const std::string folder = path.substr(0, slash + 1);
  // Where the folder lies on a volume mounted in another's folder, that volume's mount point;
  // "\\server\share\" for a network share.
  std::vector<wchar_t> root(32768, L'\0');
  if (!GetVolumePathNameW(longPath(folder).c_str(), root.data(), static_cast<DWORD>(root.size()))) return folder;
  std::wstring mount(root.data());
  // Back from the long form the file calls were given.
  if (mount.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    mount = L"\\\\" + mount.substr(8);
  } else if (mount.rfind(L"\\\\?\\", 0) == 0 && mount.size() >= 6 && mount[5] == L':') {
    mount = mount.substr(4);
  }
  return narrow(mount);
}

std::uint64_t WinShell::largestFile(const std::string& root) {
  std::array<wchar_t, MAX_PATH + 1> fileSystem{};
  if (!GetVolumeInformationW(longPath(root).c_str(), nullptr, 0, nullptr, nullptr, nullptr, fileSystem.data(),
                             static_cast<DWORD>(fileSystem.size()))) {
    return UINT64_MAX;
  }
  const std::wstring name(fileSystem.data());
  // FAT keeps a file's length in 32 bits.
  return name == L"FAT" || name == L"FAT32" ? 0xFFFFFFFFu : UINT64_MAX;
}

int WinShell::driveType(int driveNumber) {
  if (realDriveType_ != nullptr) return realDriveType_(driveNumber, FALSE);
  // Without the shell's export the kernel's answer for the drive's root is the closest one.
  const std::wstring root = {static_cast<wchar_t>(L'A' + driveNumber), L':', L'\\'};
  return static_cast<int>(GetDriveTypeW(root.c_str()));
}

void WinShell::openLink(const std::string& address) {
  const std::wstring wide = widen(address);
  if (openThroughDesktop(wide)) return;
  // Without a desktop shell to ask, the browser starts from here (and as this program's user).
  ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace win32
