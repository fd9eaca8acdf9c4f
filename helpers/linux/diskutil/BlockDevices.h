// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel::diskutil {

// One mount from /proc/self/mountinfo.
struct Mount {
  QString devNumbers;  // "8:17"
  QString mountPoint;
  QString fileSystem;
  QString source;      // "/dev/sdb1", or what a FUSE server named
  QString options;     // the file system's own: "rw,lowerdir=…,upperdir=…"

  friend bool operator==(const Mount&, const Mount&) = default;
};

QList<Mount> parseMountInfo(const QByteArray& text);

// One block device as sysfs describes it, with what the disk tool reports.
struct BlockDevice {
  QString name;             // sdb, sdb1, nvme0n1p3, dm-0
  QString sequence;         // the whole disk's diskseq; partitions share it
  bool whole = true;
  QString parent;           // a partition's whole disk (kernel name)
  int partitionNumber = 0;
  qint64 size = 0;          // bytes
  QString devNumbers;       // "8:16"
  bool removable = false;
  bool isVirtual = false;   // loop, device-mapper, md, zram, nbd, ram
  bool external = false;
  QString bus;              // USB, FireWire, SATA, NVMe, SCSI, Secure Digital, Virtual
  QString mediaName;        // vendor and model, trimmed
  QStringList slaves;       // what a dm or md device is built on (kernel names)
  QString label;            // the file system's label, when known
  QString fileSystem;       // the file system's type, when known
  QString fileSystemUuid;   // udev's ID_FS_UUID: shared by every member of a multi-device file system
  QString mountPoint;       // where it is mounted, empty when it isn't
  QString mapperName;       // a device-mapper device's name (/dev/mapper/NAME)
  QString backingFile;      // a loop device's file
  bool optical = false;     // a CD/DVD/BD drive: never a target
  bool readOnly = false;    // write-protected (sysfs `ro`)

  // diskN for a whole disk, diskNsM for a partition.
  QString identifier() const;
  QString devicePath() const { return QStringLiteral("/dev/") + name; }
};

// What sysfs, the mount table and the udev database under `root` say ("/" on
// a live system; a fixture tree in tests). Whole disks are listed before
// their partitions, disks in diskseq order. Nothing here opens a device, so
// a hung disk anywhere costs a scan nothing (see LabelProbe.h for the one
// reading that does).
struct System {
  QList<BlockDevice> devices;
  QList<Mount> mounts;

  static System scan(const QString& root);

  const BlockDevice* byName(const QString& name) const;
  const BlockDevice* byIdentifier(const QString& identifier) const;
  QList<const BlockDevice*> partitionsOf(const BlockDevice& disk) const;
  // The physical partitions (or whole disks) a device is built on, through
  // any depth of device-mapper and md layers; the device itself when physical.
  QList<const BlockDevice*> physicalStores(const BlockDevice& device) const;
  // The device mounted at exactly `path` (the topmost mount there).
  const BlockDevice* mountedAt(const QString& path) const;
  // The device a mount's numbers or source path name: /dev/sdb1,
  // /dev/mapper/NAME, /dev/dm-0, /dev/disk/by-uuid/… links. Btrfs reports
  // anonymous numbers, so the source path counts as much as the numbers.
  const BlockDevice* deviceOf(const Mount& mount) const;

  // The physical partitions or disks that whatever is at `path` rests on:
  // through device-mapper and md layers, loop devices over files, overlays.
  QList<const BlockDevice*> storesUnder(const QString& path) const;
  // The whole disks (kernel names) that hold the running system: its mount
  // points, a live session's medium, active swap.
  QStringList systemDisks() const;

  QString root;  // "/" on a live system
  QByteArray swaps;  // /proc/swaps
  QList<QStringList> btrfsMembers;  // each mounted btrfs's devices (kernel names), /sys/fs/btrfs/UUID/devices

private:
  using Visited = QSet<const Mount*>;
  QList<const BlockDevice*> physicalStores(const BlockDevice& device, int depth) const;
  QList<const BlockDevice*> storesOfDevice(const BlockDevice& device, Visited& seen) const;
  QList<const BlockDevice*> storesOfMount(const Mount& mount, Visited& seen) const;
  // Every device of the file system a mount shows: one, or all of a btrfs
  // or ZFS pool spread over several disks (the mount names only one, or none).
  QList<const BlockDevice*> fileSystemDevices(const Mount& mount) const;
  QList<const BlockDevice*> storesOfPath(const QString& path, Visited& seen) const;
};

}  // namespace quorvel::diskutil
