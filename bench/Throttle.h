// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace quorvel::bench {

// Moves this process (and so every child started later) into a blkio group
// that throttles `device` both ways, as a USB stick's own speed would.
class Throttle {
public:
  Throttle(const QString& device, qint64 bytesPerSecond) : Throttle(QStringList{device}, bytesPerSecond) {}
  // Each of `devices` at that speed of its own, as several sticks are.
  Throttle(const QStringList& devices, qint64 bytesPerSecond)
      : group_(QStringLiteral("/sys/fs/cgroup/blkio/quorvel-bench-%1").arg(QCoreApplication::applicationPid())) {
    if (!QDir().mkpath(group_)) return;
    active_ = true;
    for (const QString& device : devices) {
      QFile numbers(QStringLiteral("/sys/block/%1/dev").arg(QFileInfo(device).fileName()));
      if (!numbers.open(QIODevice::ReadOnly)) active_ = false;
      const QByteArray rule = numbers.readAll().trimmed() + ' ' + QByteArray::number(bytesPerSecond);
      active_ = active_ && write(QStringLiteral("blkio.throttle.write_bps_device"), rule) &&
                write(QStringLiteral("blkio.throttle.read_bps_device"), rule);
    }
    active_ = active_ && write(QStringLiteral("cgroup.procs"), QByteArray::number(QCoreApplication::applicationPid()));
  }
  ~Throttle() {
    QFile root(QStringLiteral("/sys/fs/cgroup/blkio/cgroup.procs"));
    if (root.open(QIODevice::WriteOnly)) root.write(QByteArray::number(QCoreApplication::applicationPid()));
    root.close();
    QDir().rmdir(group_);
  }
  bool isActive() const { return active_; }

private:
  bool write(const QString& name, const QByteArray& value) {
    QFile file(group_ + u'/' + name);
    return file.open(QIODevice::WriteOnly) && file.write(value) == value.size();
  }
  QString group_;
  bool active_ = false;
};

}  // namespace quorvel::bench
