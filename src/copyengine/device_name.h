// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device names built from the text of a page's device selector.
#include <string>

namespace copyengine {

// Pages 0 and 1: a volume entry ("E: label") gives "\\.\E:", a disk entry ("PhysicalDrive3 ...")
// gives "\\.\PhysicalDrive3" (its name runs to the first blank: any number of digits); any other
// text gives an empty name, which opens nothing.
std::string volumeOrDiskPath(const std::string& comboText);
// Whether the entry is a physical disk's ("Physical...").
bool isDiskEntry(const std::string& comboText);
// Page 2: an optical entry ("CdRom1 ...") gives "\\.\CdRom1".
std::string opticalPath(const std::string& comboText);

}  // namespace copyengine
