// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the burn and erase workers report a job the service failed.
#include "platform/recording.h"
#include "recording/recording_page.h"

namespace recording {

// From a worker: hands the job's result to the host on the main thread; when the job failed, then
// shows the service's text (caption "Sektoro", error icon) and waits until it has been answered,
// so that the end handler runs after it. Shows nothing for a job that was done or cancelled, nor
// once the window has closed.
void reportFromWorker(const platform::JobOutcome& outcome, RecordingHost& host);

}  // namespace recording
