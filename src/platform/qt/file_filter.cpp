// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/file_filter.h"

#include <QStringList>

namespace qtview {

// Rewrites a '|'-separated filter, taken two parts at a time, as Qt's list: "Data|*.a;*.b" becomes
// "Data (*.a *.b)".
QString qtFileFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList entries;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    // A last description without a pattern serves as its own pattern.
    QString pattern = i + 1 < parts.size() ? parts[i + 1] : parts[i];
    QStringList patterns = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    patterns.removeAll(QString());
    // A pair with no pattern left is dropped, so an empty filter gives an empty string.
    if (patterns.isEmpty()) continue;
    entries.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
  }
  return entries.join(QStringLiteral(";;"));
}

}  // namespace qtview
