// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/VolumeDevice.h"
#include "platform/SystemMounts.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel::platform {

VolumeDevice openVolumeDevice(const char* mountPoint) {
  const QString point = QFileInfo(QFile::decodeName(mountPoint)).canonicalFilePath();
  QFile table(QStringLiteral("/proc/self/mountinfo"));
  if (point.isEmpty() || !table.open(QIODevice::ReadOnly)) return {};
  // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS…] - TYPE SOURCE OPTIONS;
  // the last mount on the point is the one in force.
  QString source;
  for (const QByteArray& line : table.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype separator = fields.indexOf("-");
    if (fields.size() < 5 || separator < 0 || separator + 2 >= fields.size()) continue;
    if (QString::fromStdString(unescapeMountField(fields[4].toStdString())) != point) continue;
    source = QString::fromStdString(unescapeMountField(fields[separator + 2].toStdString()));
  }
  if (!source.startsWith(QStringLiteral("/dev/"))) return {};
  const int descriptor = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return {};
  // A partition's start, in 512-byte sectors; a whole disk has none.
  long long start = 0;
  QFile sectors(QStringLiteral("/sys/class/block/") + QFileInfo(QFileInfo(source).canonicalFilePath()).fileName() +
                QStringLiteral("/start"));
  if (sectors.open(QIODevice::ReadOnly)) start = sectors.readAll().trimmed().toLongLong() * 512;
  return {descriptor, start};
}

}  // namespace quorvel::platform
