// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file dialogs' filter "description|pattern|description|pattern" in Qt's own syntax.
#include <QString>
#include <string>

namespace qtview {

// "*.dskraw | *.dskraw" gives "*.dskraw (*.dskraw)"; several pairs are joined by ";;", and
// patterns listed with ';' are listed with blanks.
QString qtFileFilter(const std::string& filter);

}  // namespace qtview
