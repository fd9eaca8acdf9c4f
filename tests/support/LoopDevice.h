// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quorvel::fakes {

// A real block device: a loop device over a file in a private folder. With
// `directIo` the loop device bypasses the page cache of its backing file, so
// it runs at the speed of the disk beneath, as a stick would at its own.
class LoopDevice {
public:
  explicit LoopDevice(qint64 size, bool directIo = false, bool partitions = false, int sectorSize = 512);
  // Over an existing file (a fault stick's), with partitions scanned unless
  // `partitions` is false (a stick that stalls every read would hold the scan).
  explicit LoopDevice(const QString& backing, bool partitions = true);
  ~LoopDevice();
  bool isValid() const { return !device_.isEmpty(); }
  QString device() const { return device_; }  // /dev/loopN
  QString sequence() const;                   // the kernel's diskseq
  QByteArray contents(qint64 length) const;   // read through the device

private:
  QTemporaryDir directory_;
  QString device_;
};

}  // namespace quorvel::fakes
