// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/failure_report.h"

#include <string>

#include "platform/vcl/forms.h"

namespace recording {

namespace {

// A service that fails without a text of its own still must not look like a success.
constexpr const char* kNoText = "The recording service reported a failure.";

}  // namespace

void reportFromWorker(const platform::JobOutcome& outcome, RecordingHost& host) {
  vcl::TApplication* app = vcl::Application;
  if (app == nullptr) return;
  const bool failed = outcome.end == platform::JobEnd::Failed;
  const std::string text = failed && outcome.text.empty() ? kNoText : outcome.text;
  app->send([app, &host, &outcome, &text, failed]() {
    host.jobFinished(outcome.end, text);
    if (!failed || host.windowClosed()) return;
    app->MessageBox(text, "Sektoro", platform::MsgButtons::Ok, platform::MsgIcon::Error);
  });
}

}  // namespace recording
