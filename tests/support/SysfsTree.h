// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quorvel::fakes {

// A fixture tree laid out like a live system's /sys/block, /sys/devices,
// /proc/self/mountinfo and /run/udev/data, for the disk tool's scanner.
class SysfsTree {
public:
  struct Disk {
    QString name;             // sdb, nvme0n1, mmcblk0, dm-1
    QString sequence;         // diskseq
    qint64 size = 0;          // bytes
    QString deviceDirectory;  // under /sys/devices, e.g. "pci0000:00/0000:00:14.0/usb2/2-1/…/host3/target3:0:0/3:0:0:0"
    QString devNumbers;       // "8:16"
    bool removable = false;
    QString vendor, model;    // SCSI-style identity
    QString cardName;         // MMC/SD identity (device/name)
    QString cardType;         // "SD" or "MMC"
    QStringList slaves;       // for dm and md devices
    QString mapperName = {};  // a dm device's name, /dev/mapper/NAME
    QString backingFile = {}; // a loop device's file
    QString scsiType = {};    // device/type: "5" for a CD/DVD drive
  };

  SysfsTree();
  QString root() const { return directory_.path(); }

  void addDisk(const Disk& disk);
  void addPartition(const QString& disk, const QString& name, int number, qint64 size, const QString& devNumbers);
  void setVolume(const QString& devNumbers, const QString& label, const QString& fileSystem,
                 const QString& uuid = QStringLiteral("0000-0000"));
  // A mounted btrfs's devices as the kernel lists them: /sys/fs/btrfs/UUID/devices/NAME.
  void addBtrfs(const QString& uuid, const QStringList& members);
  void addMount(const QString& devNumbers, const QString& mountPoint, const QString& fileSystem, const QString& source,
                const QString& options = QStringLiteral("rw"));
  // A link under /dev, as udev makes them: "/dev/mapper/luks-1" → "../dm-0".
  void addDeviceLink(const QString& path, const QString& target);
  void setSwaps(const QByteArray& table);
  QByteArray swaps() const { return swaps_; }

private:
  QString diskDirectory(const QString& name) const;
  QTemporaryDir directory_;
  QStringList mountLines_;
  QByteArray swaps_;
};

}  // namespace quorvel::fakes
