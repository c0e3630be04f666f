// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/fonts.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace qtview {

namespace {

// Where Debian's fonts-wine puts its Tahoma; fontconfig does not list that folder.
constexpr const char* kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";
constexpr const char* kWineTahomaBold = "/usr/share/wine/fonts/tahomabd.ttf";

// Loads the two Wine files only if the family is missing and is Tahoma. A failed load is not
// reported; formFont's second family then stands in.
void ensureFamily(const QString& family) {
  if (QFontDatabase::hasFamily(family)) return;
  if (family.compare(QStringLiteral("Tahoma"), Qt::CaseInsensitive) != 0) return;
  QFontDatabase::addApplicationFont(QString::fromLatin1(kWineTahoma));
  QFontDatabase::addApplicationFont(QString::fromLatin1(kWineTahomaBold));
}

}  // namespace

QFont formFont(const std::string& family, int pixelHeight) {
  const QString name = QString::fromStdString(family);
  // Done before the font is built, so that the family can be found when Qt resolves it.
  ensureFamily(name);
  QFont font;
  font.setFamilies(QStringList{name, QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  // Qt accepts only pixel sizes above zero, so zero or a negative height becomes 11.
  font.setPixelSize(pixelHeight > 0 ? pixelHeight : 11);
  return font;
}

}  // namespace qtview
