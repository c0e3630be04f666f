// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a burn asks of the data writer before Write, and the ISO files it refuses: kept apart from
// the COM calls so that the choices can be checked without a recorder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win32 {

struct WriterSetting {
  const wchar_t* property;
  bool value;
};

// The writer's switches, in the order they are set. Buffer-underrun protection stays on (its
// switch is not touched), and PostgapAlreadyInImage is left at its default: see the definition.
std::vector<WriterSetting> burnSettings();

// A text that refuses an ISO file of that many bytes, or nothing: a disc holds whole sectors of
// 2048 bytes, and a file that is not made of them is no disc image.
std::optional<std::string> isoSizeRefusal(std::uint64_t bytes);

// Said when the recorder does not take the write speed asked of it, with the service's text.
inline std::string writeSpeedRefusal(const std::string& serviceText) {
  return "The recorder did not take the write speed: " + serviceText + " Nothing was written to the disc.";
}

// Said before a burn when the writer takes no event sink: without it Cancel cannot reach Write.
inline constexpr const char* kNoCancelWithoutSink =
    "The recording service does not report the burn's progress to Sektoro, so a burn could not be "
    "cancelled once it started. The burn was not started; nothing was written to the disc.";

}  // namespace win32
