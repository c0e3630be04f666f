// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A rescue map as text, in GNU ddrescue's mapfile format: comment lines ("#" at a line's start or
// after white space, to the line's end), the status line ("current_pos status pass"), then one
// line per area ("pos size status"). Written in hex as ddrescue writes it; read in C++'s integer
// syntax (decimal, 0x hex, 0 octal) as ddrescue reads it.
#include <optional>
#include <string>
#include <string_view>

#include "copyengine/rescue_map.h"

namespace copyengine {

struct ParsedMapfile {
  std::optional<RescueMap> map;
  std::string refusal;  // why there is no map: which line, and what is wrong with it
};

// The map a mapfile gives. Areas that begin after 0 are preceded by a NonTried one, as ddrescue
// does; a gap or an overlap between areas, a number out of range, or anything that is no
// mapfile's is refused with its reason. ddrescue's own phases of other work (F: filling, G:
// generating a map) read as copying from the start.
[[nodiscard]] ParsedMapfile parseMapfile(std::string_view text);

// The mapfile of the map. heading: comment lines for the reader, each written after "# ".
[[nodiscard]] std::string mapfileText(const RescueMap& map, std::string_view heading = {});

}  // namespace copyengine
