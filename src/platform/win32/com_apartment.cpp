// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/com_apartment.h"

namespace win32 {

// The thread_local object is built on a thread's first call; later calls there do nothing.
void ensureComOnThisThread() { thread_local const ComApartment apartment(COINIT_MULTITHREADED); }

}  // namespace win32
