#pragma once

#include "BlockDevices.h"

#include <QString>

namespace quorvel::diskutil {

// The outcome of an action: exit status and the text for the user.
struct ActionResult {
  int status = 1;
  QString output;
};

// The system paths whose disks are never erased, whatever is asked.
bool holdsSystemPath(const System& system, const BlockDevice& disk);

// Why `disk` may not be erased, or empty when it may.
QString eraseRefusal(const System& system, const BlockDevice& disk);

// The actions, done directly (as root) or through udisks2 (as a desktop user).
class DiskActions {
public:
  virtual ~DiskActions() = default;
  virtual ActionResult unmountDisk(const BlockDevice& disk, bool force) = 0;
  virtual ActionResult mountDisk(const BlockDevice& disk) = 0;
  virtual ActionResult eject(const BlockDevice& disk) = 0;
  // One MBR partition of type 0x0C from 1 MiB on, FAT32 named `name`, mounted.
  virtual ActionResult eraseFat32(const BlockDevice& disk, const QString& name) = 0;
};

class DirectActions : public DiskActions {
public:
  explicit DirectActions(System system) : system_(std::move(system)) {}
  ActionResult unmountDisk(const BlockDevice& disk, bool force) override;
  ActionResult mountDisk(const BlockDevice& disk) override;
  ActionResult eject(const BlockDevice& disk) override;
  ActionResult eraseFat32(const BlockDevice& disk, const QString& name) override;

private:
  System system_;
};

class UdisksActions : public DiskActions {
public:
  explicit UdisksActions(System system) : system_(std::move(system)) {}
  ActionResult unmountDisk(const BlockDevice& disk, bool force) override;
  ActionResult mountDisk(const BlockDevice& disk) override;
  ActionResult eject(const BlockDevice& disk) override;
  ActionResult eraseFat32(const BlockDevice& disk, const QString& name) override;

private:
  System system_;
};

// The erase itself, on a disk already cleared for it and unmounted:
// partition, format, mount where the system would. Returns the mount point,
// or an error text. Exposed so tests can run it on a loop device.
struct EraseOutcome {
  QString mountPoint;
  QString error;
};
EraseOutcome partitionFormatAndMount(const QString& devicePath, const QString& name);

// The device node of partition `number` of `devicePath` (sdb1, nvme0n1p1, loop3p1).
QString partitionPath(const QString& devicePath, int number);

}  // namespace quorvel::diskutil
