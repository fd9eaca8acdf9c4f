// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoopDevice.h"

#include "core/system/ToolRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace quorvel::fakes {

// Attaches a file with losetup and keeps the device name it prints; an empty device_ means that
// failed, and the other methods build on that name. This constructor makes its own backing file in
// directory_, while the other takes an existing file and leaves it in place. The destructor
// detaches the device before directory_ deletes the backing file.
LoopDevice::LoopDevice(qint64 size, bool directIo, bool partitions, int sectorSize) {
  const QString backing = directory_.filePath(QStringLiteral("backing.img"));
  QFile file(backing);
  if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) return;
  file.close();
  QStringList arguments{QStringLiteral("--find"), QStringLiteral("--show"), backing};
  if (directIo) arguments.prepend(QStringLiteral("--direct-io=on"));
  if (partitions) arguments.prepend(QStringLiteral("--partscan"));
  // 512 is the usual sector size, so the option is left out for it. Prepending keeps the backing
  // file last.
  if (sectorSize != 512) arguments.prepend(QStringLiteral("--sector-size=") + QString::number(sectorSize));
  const ToolOutput attached = runTool(QStringLiteral("/usr/sbin/losetup"), arguments);
  // The output ends in a newline, which would spoil the path.
  if (attached.code == 0) device_ = attached.text().trimmed();
}

LoopDevice::LoopDevice(const QString& backing, bool partitions) {
  QStringList arguments{QStringLiteral("--find"), QStringLiteral("--show"), backing};
  if (partitions) arguments.prepend(QStringLiteral("--partscan"));
  const ToolOutput attached = runTool(QStringLiteral("/usr/sbin/losetup"), arguments);
  if (attached.code == 0) device_ = attached.text().trimmed();
}

LoopDevice::~LoopDevice() {
  if (!isValid()) return;
  // Partitions go while the device is still attached. The result is ignored, as there may be none.
  runTool(QStringLiteral("/usr/bin/partx"), {QStringLiteral("--delete"), device_});
  runTool(QStringLiteral("/usr/sbin/losetup"), {QStringLiteral("--detach"), device_});
}

QString LoopDevice::sequence() const {
  // For /dev/loop7 this reads /sys/block/loop7/diskseq. Loop numbers are reused, sequence numbers
  // aren't.
  QFile file(QStringLiteral("/sys/block/") + QFileInfo(device_).fileName() + QStringLiteral("/diskseq"));
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

QByteArray LoopDevice::contents(qint64 length) const {
  QFile file(device_);
  return file.open(QIODevice::ReadOnly) ? file.read(length) : QByteArray();
}

}  // namespace quorvel::fakes
