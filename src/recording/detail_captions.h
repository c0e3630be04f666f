// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "recording/recording_page.h"

namespace recording {

// Puts the disc page's figures back to their zero texts: nothing chosen, no ISO file measured.
void resetDetailCaptions(const RecordingPage& page);

}  // namespace recording
