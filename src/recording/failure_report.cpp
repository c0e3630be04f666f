#include "recording/failure_report.h"

#include "platform/vcl/forms.h"

namespace recording {

namespace {

// A service that fails without a text of its own still must not look like a success.
constexpr const char* kNoText = "The recording service reported a failure.";

}  // namespace

bool FirstFailure::note(const platform::ServiceStatus& status) {
  if (!status.ok && !failed_) {
    failed_ = true;
    text_ = status.text.empty() ? kNoText : status.text;
  }
  return status.ok;
}

void reportFromWorker(const FirstFailure& failure, const bool& windowClosed) {
  vcl::TApplication* app = vcl::Application;
  if (!failure.any() || app == nullptr) return;
  const std::string& text = failure.text();
  app->send([app, &windowClosed, &text]() {
    if (windowClosed) return;
    app->MessageBox(text, "Sektoro", platform::MsgButtons::Ok, platform::MsgIcon::Error);
  });
}

}  // namespace recording
