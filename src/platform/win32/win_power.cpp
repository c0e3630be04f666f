// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_power.h"

#include "platform/win32/unique_handle.h"

namespace win32 {

namespace {

// Planned; operating system; upgrade.
constexpr DWORD kShutdownReason =
    SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_OPERATINGSYSTEM | SHTDN_REASON_MINOR_UPGRADE;
static_assert(kShutdownReason == 0x80020003);
// Programs that still answer get to save their work and may object; only hung ones are ended.
// EWX_FORCE would end every program without asking, losing whatever another program held open.
constexpr UINT kShutdownFlags = EWX_SHUTDOWN | EWX_FORCEIFHUNG;

}  // namespace

void WinPower::shutdown() {
  // No result is looked at: each step runs even when the one before failed.
  HANDLE rawToken = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &rawToken);
  UniqueHandle token(rawToken);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid);
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
  token.close();
  ExitWindowsEx(kShutdownFlags, kShutdownReason);
}

}  // namespace win32
