// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ISO file as the OPC factory's read stream, which the data writer's Write takes. The factory
// stays with the stream it made.
#include <msopc.h>

#include <string>

#include "platform/recording.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/windows_api.h"

namespace win32 {

struct OpcIsoStream {
  ComPtr<IOpcFactory> factory;
  ComPtr<IStream> stream;
};

// On the calling thread, which joins COM if it has not; the system's text when the file cannot be
// opened.
platform::ServiceResult<OpcIsoStream> openIsoStream(const std::string& path);

}  // namespace win32
