// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiskActions.h"

namespace quorvel::diskutil {

namespace {

// The disk itself, its partitions, and whatever is stacked on any of them.
QList<const BlockDevice*> devicesOn(const System& system, const BlockDevice& disk) {
  // The list runs from the disk to its partitions to what is stacked on them, and mountedVolumesOn
  // passes that order on. The pointers refer into `system` and to `disk` itself, so both must
  // outlive the list.
  QList<const BlockDevice*> found{&disk};
  for (const BlockDevice* partition : system.partitionsOf(disk)) found.append(partition);
  for (const BlockDevice& device : system.devices) {
    for (const BlockDevice* store : system.physicalStores(device)) {
      // A device with several stores here, such as a RAID array over two partitions of one stick,
      // is met once per store. The second test keeps it to one entry, so its mounts are not listed
      // twice.
      if (found.contains(store) && !found.contains(&device)) found.append(&device);
    }
  }
  return found;
}

QList<const BlockDevice*> volumesOf(const System& system, const BlockDevice& disk) {
  QList<const BlockDevice*> volumes = system.partitionsOf(disk);
  // Without partitions the file system can lie directly on the disk, so the disk stands in as its
  // own single volume.
  if (volumes.isEmpty()) volumes.append(&disk);
  return volumes;
}

}  // namespace

// Gives one entry per mount, so a device mounted in two places appears twice and both are undone.
// Entries are grouped by device and follow the mount table within each device.
QList<MountedVolume> mountedVolumesOn(const System& system, const BlockDevice& disk) {
  QList<MountedVolume> volumes;
  for (const BlockDevice* device : devicesOn(system, disk)) {
    for (const Mount& mount : system.mounts) {
      // Either match is enough. Some file systems, Btrfs among them, report device numbers that
      // belong to no block device, and then only the source path leads back to the device.
      if (mount.devNumbers == device->devNumbers || mount.source == device->devicePath())
        volumes.append({device, mount.mountPoint});
    }
  }
  return volumes;
}

ActionResult DiskActions::unmountDisk(const BlockDevice& disk, bool force) {
  QStringList failures;
  // Stacked and nested mounts come last in the mount table: undo them first.
  const QList<MountedVolume> volumes = mountedVolumesOn(system_, disk);
  // Walking backwards takes a mapping on a partition before the partition itself. A failure
  // doesn't stop the loop, so the other volumes are still tried and each error is reported under
  // its mount point.
  for (auto volume = volumes.crbegin(); volume != volumes.crend(); ++volume) {
    const QString error = unmountVolume(*volume, force);
    if (!error.isEmpty()) failures.append(volume->mountPoint + QStringLiteral(": ") + error);
  }
  if (!failures.isEmpty()) {
    // Both texts go into one arg call, which fills the places in a single pass: a mount point that
    // itself contains %1 is left as it is.
    return {1, QStringLiteral("Unmount of %1 failed: at least one volume could not be unmounted\n%2\n")
                   .arg(disk.identifier(), failures.join(u'\n'))};
  }
  return {0, (force ? QStringLiteral("Forced unmount of all volumes on %1 was successful\n")
                    : QStringLiteral("Unmount of all volumes on %1 was successful\n"))
                 .arg(disk.identifier())};
}

// Mount points and file system types come from the scan held in system_, not from a fresh look.
// The status is 0 even when nothing was mounted, so only the text tells the two results apart.
ActionResult DiskActions::mountDisk(const BlockDevice& disk) {
  int mounted = 0;
  for (const BlockDevice* volume : volumesOf(system_, disk)) {
    // The order of the tests matters: mountVolume runs only for a volume that is not mounted yet
    // and has a known file system, and its empty answer is what counts as mounted.
    if (volume->mountPoint.isEmpty() && !volume->fileSystem.isEmpty() && mountVolume(*volume).isEmpty()) ++mounted;
  }
  return {0, mounted > 0 ? QStringLiteral("Volume(s) mounted successfully\n")
                         : QStringLiteral("Volume(s) on %1 were not mounted\n").arg(disk.identifier())};
}

ActionResult DiskActions::eject(const BlockDevice& disk) {
  const ActionResult unmounted = unmountDisk(disk, false);
  // A volume still in use stops the eject here, before ejectDrive is reached, and the unmount's
  // own text follows to name it.
  if (unmounted.status != 0) return {1, QStringLiteral("Disk %1 couldn't be ejected\n").arg(disk.identifier()) + unmounted.output};
  const QString error = ejectDrive(disk);
  if (!error.isEmpty()) return {1, QStringLiteral("Disk %1 couldn't be ejected: %2\n").arg(disk.identifier(), error)};
  return {0, QStringLiteral("Disk %1 ejected\n").arg(disk.identifier())};
}

ActionResult DiskActions::erase(const BlockDevice& disk, FileSystem fileSystem, const QString& name) {
  // The text grows step by step, so a failure returns the progress so far followed by the error.
  QString output = QStringLiteral("Started erase on %1\nUnmounting disk\n").arg(disk.identifier());
  const ActionResult unmounted = unmountDisk(disk, false);
  if (unmounted.status != 0) return {1, output + unmounted.output};
  // The new partition isn't in the scanned system, so its identifier is built by hand: disk4 gives
  // disk4s1.
  output += QStringLiteral("Creating the partition map\nFormatting %1 as %2 with name %3\n")
                .arg(disk.identifier() + QStringLiteral("s1"),
                     fileSystem == FileSystem::fat32 ? QStringLiteral("MS-DOS (FAT32)") : QStringLiteral("ExFAT"), name);
  const QString error = partitionAndFormat(disk, fileSystem, name);
  if (!error.isEmpty()) return {1, output + error + u'\n'};
  return {0, output + QStringLiteral("Mounting disk\nFinished erase on %1\n").arg(disk.identifier())};
}

// Runs in the same order as erase: nothing is written until the unforced unmount has succeeded.
// The layout is passed on unchecked; runDiskutil has tested the form of its sizes and names by
// then.
ActionResult DiskActions::partitionLiveDisk(const BlockDevice& disk, const LiveLayout& layout) {
  QString output = QStringLiteral("Started partitioning on %1\nUnmounting disk\n").arg(disk.identifier());
  const ActionResult unmounted = unmountDisk(disk, false);
  if (unmounted.status != 0) return {1, output + unmounted.output};
  output += QStringLiteral("Creating the partition map\nFormatting %1 as MS-DOS (FAT32) with name %2\n"
                           "Formatting %3 as ext4 with name %4\n")
                .arg(disk.identifier() + QStringLiteral("s1"), layout.fatName, disk.identifier() + QStringLiteral("s2"),
                     layout.keptLabel);
  const QString error = partitionLive(disk, layout);
  if (!error.isEmpty()) return {1, output + error + u'\n'};
  return {0, output + QStringLiteral("Mounting disk\nFinished partitioning on %1\n").arg(disk.identifier())};
}

// Works on the volume itself, not on its whole disk. A mounted one is turned away because its file
// system can change while it is being read, which would make the result meaningless.
ActionResult DiskActions::verifyVolume(const BlockDevice& volume) {
  if (!volume.mountPoint.isEmpty()) return {1, QStringLiteral("%1 is mounted\n").arg(volume.identifier())};
  const QString error = checkVolume(volume);
  if (!error.isEmpty()) return {1, QStringLiteral("Error: %1 needs repair\n%2\n").arg(volume.identifier(), error)};
  return {0, QStringLiteral("Volume %1 appears to be OK\n").arg(volume.identifier())};
}

}  // namespace quorvel::diskutil
