// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two jobs a libburn drive runs for the recording service: the ISO file written as one data
// track in one closed session, and the quick erase.
#include "platform/cancel_token.h"
#include "platform/linux/recording/libburn_drive.h"
#include "platform/linux/recording/libburn_iso_stream.h"
#include "platform/recording.h"

namespace linuxplatform {

// Writes at the drive's current speed, without underrun protection, closing the disc. A cancel
// asked before the write starts keeps it from starting; one asked later stops it.
platform::JobOutcome writeIso(LibburnDrive& drive, const LibburnIsoStream& iso, const platform::CancelToken& cancel);

// Blanks the written rewritable disc: fast (its headers only). A cancel asked before it starts
// keeps it from starting; libburn cannot stop a blanking once it runs.
platform::JobOutcome eraseDisc(LibburnDrive& drive, const platform::CancelToken& cancel);

}  // namespace linuxplatform
