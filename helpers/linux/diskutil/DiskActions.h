// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BlockDevices.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace quorvel::diskutil {

// The outcome of an action: exit status and the text for the user.
struct ActionResult {
  int status = 1;
  QString output;
};

// Why no action may touch `disk` (a partition, an optical drive, an
// internal, virtual or system disk), or empty when it may be acted on.
QString actionRefusal(const System& system, const BlockDevice& disk);

// A mounted file system on a disk: the device (a partition, the disk
// itself, or something stacked on them) and where it is mounted.
struct MountedVolume {
  const BlockDevice* device;
  QString mountPoint;
};
QList<MountedVolume> mountedVolumesOn(const System& system, const BlockDevice& disk);

// The actions, with the messages the disk tool prints. How each step is
// done — directly as root, or through udisks2 as a desktop user — is the
// subclass's part; every step answers an error text, empty on success.
// What eraseDisk formats: macOS's names for them are "FAT32" and "ExFAT".
enum class FileSystem { fat32, exfat };

// A live system's stick that keeps files between starts: a FAT32 partition
// of `fatSize` bytes for the image's files, then an ext4 one labelled
// `keptLabel` of `keptSize` bytes (0: the rest), holding persistence.conf
// with `conf` where that isn't empty.
struct LiveLayout {
  qint64 fatSize = 0;
  QString fatName;
  QString keptLabel;
  qint64 keptSize = 0;
  QByteArray conf;
};

class DiskActions {
public:
  explicit DiskActions(System system) : system_(std::move(system)) {}
  virtual ~DiskActions() = default;

  ActionResult unmountDisk(const BlockDevice& disk, bool force);
  ActionResult mountDisk(const BlockDevice& disk);
  ActionResult eject(const BlockDevice& disk);
  // Every signature at both ends wiped, then one MBR partition from 1 MiB
  // on (type 0x0C for FAT32, 0x07 for exFAT) formatted and named `name`,
  // mounted.
  ActionResult erase(const BlockDevice& disk, FileSystem fileSystem, const QString& name);
  // As erase, into the two partitions of `layout`; the FAT one mounted.
  ActionResult partitionLiveDisk(const BlockDevice& disk, const LiveLayout& layout);
  // Checks an unmounted volume's file system without changing it.
  ActionResult verifyVolume(const BlockDevice& volume);

protected:
  virtual QString unmountVolume(const MountedVolume& volume, bool force) = 0;
  virtual QString mountVolume(const BlockDevice& volume) = 0;
  virtual QString ejectDrive(const BlockDevice& disk) = 0;
  virtual QString partitionAndFormat(const BlockDevice& disk, FileSystem fileSystem, const QString& name) = 0;
  virtual QString partitionLive(const BlockDevice& disk, const LiveLayout& layout) = 0;
  virtual QString checkVolume(const BlockDevice& volume) = 0;

  System system_;
};

class DirectActions : public DiskActions {
public:
  using DiskActions::DiskActions;

protected:
  QString unmountVolume(const MountedVolume& volume, bool force) override;
  QString mountVolume(const BlockDevice& volume) override;
  QString ejectDrive(const BlockDevice& disk) override;
  QString partitionAndFormat(const BlockDevice& disk, FileSystem fileSystem, const QString& name) override;
  QString partitionLive(const BlockDevice& disk, const LiveLayout& layout) override;
  QString checkVolume(const BlockDevice& volume) override;
};

class UdisksActions : public DiskActions {
public:
  using DiskActions::DiskActions;

protected:
  QString unmountVolume(const MountedVolume& volume, bool force) override;
  QString mountVolume(const BlockDevice& volume) override;
  QString ejectDrive(const BlockDevice& disk) override;
  QString partitionAndFormat(const BlockDevice& disk, FileSystem fileSystem, const QString& name) override;
  QString partitionLive(const BlockDevice& disk, const LiveLayout& layout) override;
  QString checkVolume(const BlockDevice& volume) override;
};

// The actions as root, and as a desktop user (in quorvel_diskutil_udisks,
// which links the system bus: the disk tool's answers load nothing of it).
std::unique_ptr<DiskActions> directActions(const System& system);
std::unique_ptr<DiskActions> udisksActions(const System& system);

// The erase itself, on a disk already cleared for it and unmounted:
// partition, format, mount where the system would. Returns the mount point,
// or an error text. Exposed so tests can run it on a loop device.
struct EraseOutcome {
  QString mountPoint;
  QString error;
};
EraseOutcome partitionFormatAndMount(const QString& devicePath, FileSystem fileSystem, const QString& name);
EraseOutcome partitionLiveAndMount(const QString& devicePath, const LiveLayout& layout);

// The folder under /media for a volume labelled `label`: one path component
// whatever the label holds; `fallback` when nothing usable is left.
QString mountFolderName(const QString& label, const QString& fallback);

// The device node of partition `number` of `devicePath` (sdb1, nvme0n1p1, loop3p1).
QString partitionPath(const QString& devicePath, int number);

}  // namespace quorvel::diskutil
