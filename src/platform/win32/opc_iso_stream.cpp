// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/opc_iso_stream.h"

#include <utility>

#include "platform/win32/com_apartment.h"
#include "platform/win32/dispatch.h"
#include "platform/win32/long_path.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

namespace {

// The OPC factory's class and interface, as the system's msopc.h gives them.
constexpr GUID kOpcFactoryClass = {0x6b2d6ba0, 0x9f3e, 0x4f27, {0x92, 0x0b, 0x31, 0x3c, 0xc4, 0x26, 0xa3, 0x9e}};
constexpr GUID kOpcFactoryInterface = {0x6d0b4446, 0xcd73, 0x4ab3, {0x94, 0xf4, 0x8c, 0xcd, 0xf6, 0x11, 0x61, 0x54}};

}  // namespace

platform::ServiceResult<OpcIsoStream> openIsoStream(const std::string& path) {
  ensureComOnThisThread();
  OpcIsoStream iso;
  HRESULT hr = CoCreateInstance(kOpcFactoryClass, nullptr, CLSCTX_INPROC_SERVER, kOpcFactoryInterface,
                                reinterpret_cast<void**>(iso.factory.put()));
  if (failed(hr)) return {statusOf(hr, "OpcFactory"), {}};
  // The long form: an ISO in a folder deeper than MAX_PATH opens as the file checks saw it.
  hr = iso.factory->CreateStreamOnFile(longPath(path).c_str(), OPC_STREAM_IO_READ, nullptr, 0, iso.stream.put());
  if (failed(hr)) return {statusOf(hr, "CreateStreamOnFile"), {}};
  return {platform::ServiceStatus::success(), std::move(iso)};
}

}  // namespace win32
