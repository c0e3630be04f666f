// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/device_listing.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/printable.h"
#include "platform/device_names.h"
#include "platform/units.h"

namespace cli {

namespace {

using nlohmann::json;

// The listing takes a recorder's sector size from here, not from its figures. At 64 bits wide it
// keeps the byte product exact: 2295104 sectors make 4700372992 bytes, more than 32 bits hold.
constexpr std::int64_t kDiscSectorBytes = 2048;

// Each object starts with the full set of keys at neutral values, and the loops below overwrite
// only what their kind of device has. A new key belongs here first, or it would be missing from
// the other kinds.
json row(const char* kind, const std::string& name, const std::string& text, const std::string& path) {
  return json{{"kind", kind},     {"name", name},      {"row", text}, {"path", path}, {"label", ""},
              {"sectorSize", 0},  {"totalSectors", 0}, {"bytes", 0},  {"sizeGB", 0},  {"freeGB", 0},
              {"freeSectors", 0}, {"freeBytes", 0},    {"id", ""}};
}

// Both outputs get a disk's or disc's path here. The naming's own answer wins. An unset function
// or an empty answer falls through to the device prefix, and the test comes first because calling
// an empty std::function throws.
std::string pathOf(const std::string& name, const DeviceNaming& naming) {
  if (naming.pathOfName) {
    std::string path = naming.pathOfName(name);
    if (!path.empty()) return path;
  }
  return platform::kDevicePrefix + name;
}

// Pads with spaces to width and never cuts. Text that fills or exceeds the width still gets one
// space, so neighbouring cells stay apart though the later columns shift: "E:" in 18 gets 16
// spaces, a 20-byte name gets one. Width counts bytes, so a multi-byte UTF-8 character takes more
// than one.
std::string cell(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace

// Rows keep the listing's order: disks, discs, recorders. With nothing listed the result is an
// empty array and a line break, still valid JSON.
std::string listingJson(const Listing& listing, const DeviceNaming& naming) {
  json rows = json::array();
  for (const discovery::DiskRow& disk : listing.disks) {
    const bool volume = disk.kind == discovery::DiskRow::Kind::Volume;
    json r = row(volume ? "volume" : "disk", disk.name, disk.text, pathOf(disk.name, naming));
    r["label"] = disk.label;
    r["sectorSize"] = disk.figures.bytepersector;
    r["totalSectors"] = disk.figures.sectors;
    r["bytes"] = disk.figures.sizeinbytes;
    r["sizeGB"] = disk.figures.drivesize;
    // Written for volumes and whole disks alike, as the figures hold it, while the table shows
    // free space for volumes only.
    r["freeGB"] = disk.figures.freespace;
    rows.push_back(std::move(r));
  }
  for (const discovery::DiscRow& disc : listing.discs) {
    json r = row("optical", disc.name, disc.text, pathOf(disc.name, naming));
    r["sectorSize"] = disc.figures.bytepersector;
    r["totalSectors"] = disc.figures.sectors;
    r["bytes"] = disc.figures.sizeinbytes;
    // A disc's own drivesize is text, which the table prints as it is. JSON needs a number here,
    // so it is worked out from the bytes, and integer division drops the remainder: 4700372992
    // bytes give 4.
    r["sizeGB"] = static_cast<std::int64_t>(static_cast<std::uint64_t>(disc.figures.sizeinbytes) / platform::kGigabyte);
    rows.push_back(std::move(r));
  }
  for (const discovery::RecorderRow& recorder : listing.recorders) {
    // A recorder without a mount path goes by its unique id. The same string serves as name and
    // path, and listingTable makes the same choice, so both outputs name a recorder alike.
    const std::string name = recorder.mountPath.empty() ? recorder.figures.uniqueid : recorder.mountPath;
    json r = row("recorder", name, recorder.text, name);
    r["sectorSize"] = kDiscSectorBytes;
    r["totalSectors"] = recorder.figures.sectors;
    r["bytes"] = recorder.figures.sectors * kDiscSectorBytes;
    // Multiplied before dividing, so that only the final result is rounded down.
    r["sizeGB"] = recorder.figures.sectors * kDiscSectorBytes / static_cast<std::int64_t>(platform::kGigabyte);
    r["freeGB"] = recorder.figures.freegiga;
    r["freeSectors"] = recorder.figures.freesectors;
    r["freeBytes"] = recorder.figures.freebytes;
    r["id"] = recorder.figures.uniqueid;
    rows.push_back(std::move(r));
  }
  // A label is whatever bytes a file system holds: what is not UTF-8 is shown as U+FFFD.
  return rows.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

namespace {

// One line of the table, its labels and names escaped.
std::string escapedLine(const std::string& line) { return printable(line) + "\n"; }

}  // namespace

std::string listingTable(const Listing& listing, const DeviceNaming& naming) {
  // These widths are repeated in the three loops below. Changing one means changing it in all four
  // places, or the headings no longer stand over their columns.
  std::string text = cell("KIND", 10) + cell("NAME", 18) + cell("PATH", 16) + cell("SECTOR", 8) + cell("SECTORS", 14) +
                     cell("BYTES", 18) + "DETAIL\n";
  for (const discovery::DiskRow& disk : listing.disks) {
    const bool volume = disk.kind == discovery::DiskRow::Kind::Volume;
    // Padding is applied to the raw text and escaping to the finished line, so an escaped byte,
    // four characters long, pushes the later columns right. escapedLine adds the line break after
    // escaping, since printable would escape that too.
    text += escapedLine(cell(volume ? "volume" : "disk", 10) + cell(disk.name, 18) +
                        cell(pathOf(disk.name, naming), 16) + cell(std::to_string(disk.figures.bytepersector), 8) +
                        cell(std::to_string(disk.figures.sectors), 14) +
                        cell(std::to_string(disk.figures.sizeinbytes), 18) +
                        (volume ? "\"" + disk.label + "\", " + std::to_string(disk.figures.freespace) + " GB free"
                                : std::to_string(disk.figures.drivesize) + " GB"));
  }
  for (const discovery::DiscRow& disc : listing.discs) {
    text += escapedLine(cell("optical", 10) + cell(disc.name, 18) + cell(pathOf(disc.name, naming), 16) +
                        cell(std::to_string(disc.figures.bytepersector), 8) +
                        cell(std::to_string(disc.figures.sectors), 14) +
                        cell(std::to_string(disc.figures.sizeinbytes), 18) + disc.figures.drivesize + " GB");
  }
  for (const discovery::RecorderRow& recorder : listing.recorders) {
    const std::string name = recorder.mountPath.empty() ? recorder.figures.uniqueid : recorder.mountPath;
    // The name fills both the NAME and PATH cells, as in the JSON.
    text += escapedLine(cell("recorder", 10) + cell(name, 18) + cell(name, 16) +
                        cell(std::to_string(kDiscSectorBytes), 8) + cell(std::to_string(recorder.figures.sectors), 14) +
                        cell(std::to_string(recorder.figures.sectors * kDiscSectorBytes), 18) + recorder.text + ", " +
                        std::to_string(recorder.figures.freesectors) + " sectors free");
  }
  return text;
}

}  // namespace cli
