// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/burn_settings.h"

namespace win32 {

std::vector<WriterSetting> burnSettings() {
  // Not set:
  // - BufferUnderrunFreeDisabled: the drive's protection against an empty buffer stays on; off,
  //   a moment's stall of the reading side ruins the disc.
  // - PostgapAlreadyInImage: an ISO file does not say whether its last 150 sectors are a track's
  //   post-gap (an ISO 9660 image made by the usual tools has none). Told that it holds one, the
  //   service writes none, and drives that read ahead into the gap fail on the file system's
  //   last sectors. At its default the service adds the post-gap itself.
  return {
      {L"DisableConsumerDvdCompatibilityMode", true},
      {L"ForceMediaToBeClosed", true},
      {L"ForceOverwrite", true},
  };
}

std::optional<std::string> isoSizeRefusal(std::uint64_t bytes) {
  if (bytes % 2048 == 0) return std::nullopt;
  return "The ISO file is " + std::to_string(bytes) +
         " bytes long, which is not a whole number of 2048-byte disc sectors: it is not a disc image that can "
         "be burnt. Nothing was written to the disc.";
}

}  // namespace win32
