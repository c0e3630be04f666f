// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/kernel_calls.h"

namespace win32 {

std::vector<std::wstring> KernelCalls::machineStrings(const wchar_t* key, const wchar_t* value) {
  constexpr DWORD kTypes = RRF_RT_REG_SZ | RRF_RT_REG_MULTI_SZ;
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, kTypes, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return {};
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
  bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, kTypes, nullptr, data.data(), &bytes) != ERROR_SUCCESS) return {};
  // Both types read as strings that follow one another, an empty one ending the list.
  std::vector<std::wstring> strings;
  for (const wchar_t* at = data.data(); at < data.data() + data.size() && *at != L'\0';) {
    strings.emplace_back(at);
    at += strings.back().size() + 1;
  }
  return strings;
}

}  // namespace win32
