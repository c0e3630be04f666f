// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recording service reports its failures as texts, not as system codes: such a failure is an
// I/O outcome whose reason holds the service's text.
#include <string>

#include "platform/outcome.h"
#include "platform/recording.h"

namespace recording {

// A failure the service reported; a service that gave no text still must not look like a success.
[[nodiscard]] platform::Outcome serviceFailure(std::string text);
// How a burn or an erase of the service ended.
[[nodiscard]] platform::Outcome outcomeOf(const platform::JobOutcome& ended);

}  // namespace recording
