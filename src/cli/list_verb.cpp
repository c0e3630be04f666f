// SPDX-License-Identifier: GPL-3.0-or-later
// `list`: the rows of all four pages from one listing.
#include "cli/device_listing.h"
#include "cli/session.h"

namespace cli {

int listDevices(const Session& session) {
  Listing listing;
  listing.disks = discovery::listDiskRows(session.ports().devices, session.ports().shell);
  listing.discs = discovery::listDiscRows(session.ports().devices);
  listing.recorders = discovery::listRecorderRows(session.ports().recording, kClientName);
  session.console().writeOutput(session.options().json ? listingJson(listing, session.naming())
                                                       : listingTable(listing, session.naming()));
  return kExitSuccess;
}

}  // namespace cli
