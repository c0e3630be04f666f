// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The forms' font on Qt.
#include <QFont>
#include <string>

namespace qtview {

// family at pixelHeight pixels (the em height, as the forms give it). Tahoma comes from the
// system's fonts or, on Debian, from the copy the Wine fonts ship; without either a sans font of
// the system stands in.
QFont formFont(const std::string& family, int pixelHeight);

}  // namespace qtview
