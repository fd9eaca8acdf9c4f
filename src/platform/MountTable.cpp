// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MountTable.h"
#include "platform/SystemMounts.h"

#include <QFile>

namespace quorvel::platform {

std::optional<QSet<QString>> mountPoints(const QString& table) {
  QFile file(table);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QSet<QString> points;
  // The kernel's tables report no size: read to the end.
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() > 4) points.insert(QString::fromStdString(unescapeMountField(fields[4].toStdString())));
  }
  return points;
}

}  // namespace quorvel::platform
