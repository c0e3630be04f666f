// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Volumes and links through kernel32 and shell32.
#include "platform/shell.h"
#include "platform/win32/windows_api.h"

namespace win32 {

class WinShell final : public platform::Shell {
 public:
  WinShell();
  ~WinShell() override;
  WinShell(const WinShell&) = delete;
  WinShell& operator=(const WinShell&) = delete;

  // A–Z, each as its drive type says; labels and free space of local drives that are no optical or
  // RAM drives.
  std::vector<platform::VolumeRow> volumes() override;
  platform::Result<std::string> volumeLabel(char letter);
  platform::Result<std::uint64_t> freeBytes(const std::string& path) override;
  std::string volumeRootOf(const std::string& path) override;
  int driveType(int driveNumber);
  std::uint64_t largestFile(const std::string& root) override;
  void openLink(const std::string& address) override;

 private:
  using RealDriveTypeFn = int(WINAPI*)(int, BOOL);
  HMODULE shell32_ = nullptr;
  RealDriveTypeFn realDriveType_ = nullptr;
};

}  // namespace win32
