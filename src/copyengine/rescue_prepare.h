// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Preparing a rescue: a save whose source is read past the system's caches (a cached copy must
// never hide an error), into a new raw image, or into the image of a rescue begun before, whose
// map lies beside it.
#include <string>

#include "copyengine/copy_session.h"
#include "copyengine/prepare.h"

namespace copyengine {

inline constexpr const char* kRescueNeedsRaw =
    "A rescue writes a raw image, so that what could not be read keeps its place: give a name that does not end "
    "in .zst.";

// The map beside an image: IMAGE.map.
[[nodiscard]] std::string rescueMapPath(const std::string& imagePath);

// Whether the image and its map are there, so that a rescue carries on in them.
[[nodiscard]] bool rescueToResume(platform::DeviceIo& devices, const std::string& imagePath);

struct PreparedRescue {
  Prepared prepared;
  RescuePlan plan;  // the map a new rescue starts from, or the one it carries on
  bool resumed = false;
};

// Save and ISO save as a rescue. An image that exists with its map is carried on (the map must be
// a mapfile of a source no larger than this one; the image is opened as itself, never through a
// link, and must be a plain file); an image that exists without one is refused as a save refuses it.
[[nodiscard]] PreparedRescue prepareRescue(platform::DeviceIo& devices, CopyKind kind, const std::string& devicePath,
                                           const CopyFigures& figures, const std::string& imagePath, int retries);

}  // namespace copyengine
