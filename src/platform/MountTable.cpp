// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MountTable.h"

#include <QFile>

namespace quorvel::platform {

namespace {

// mountinfo writes a blank, tab, line feed or backslash in a path as \ooo.
QString unescaped(const QByteArray& field) {
  QByteArray out;
  for (qsizetype index = 0; index < field.size(); ++index) {
    if (field[index] == '\\' && index + 3 < field.size()) {
      bool octal = true;
      const QByteArray digits = field.mid(index + 1, 3);
      for (const char digit : digits) octal = octal && digit >= '0' && digit <= '7';
      if (octal && digits.size() == 3) {
        out += static_cast<char>(digits.toInt(nullptr, 8));
        index += 3;
        continue;
      }
    }
    out += field[index];
  }
  return QString::fromUtf8(out);
}

}  // namespace

std::optional<QSet<QString>> mountPoints(const QString& table) {
  QFile file(table);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QSet<QString> points;
  // The kernel's tables report no size: read to the end.
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() > 4) points.insert(unescaped(fields[4]));
  }
  return points;
}

}  // namespace quorvel::platform
