// SPDX-License-Identifier: GPL-3.0-or-later
// What the running system rests on, traced from its mount points down to
// physical disks: through device-mapper and md, loop devices over files on
// other mounts, and overlays (a live session's root).
#include "BlockDevices.h"

#include "platform/SystemMounts.h"

#include <QDir>

namespace quorvel::diskutil {

namespace {

void addAll(QList<const BlockDevice*>& into, const QList<const BlockDevice*>& found) {
  for (const BlockDevice* device : found) {
    if (!into.contains(device)) into.append(device);
  }
}

// The directories an overlay is made of: "lowerdir=/a:/b,upperdir=/c,workdir=/d".
QStringList overlayDirectories(const QString& options) {
  QStringList directories;
  for (const QString& option : options.split(u',')) {
    if (option.startsWith(QStringLiteral("lowerdir=")))
      directories += option.mid(9).split(u':', Qt::SkipEmptyParts);
    else if (option.startsWith(QStringLiteral("upperdir=")) || option.startsWith(QStringLiteral("workdir=")))
      directories.append(option.section(u'=', 1));
  }
  return directories;
}

}  // namespace

QList<const BlockDevice*> System::storesOfDevice(const BlockDevice& device, Visited& seen) const {
  QList<const BlockDevice*> stores;
  for (const BlockDevice* store : physicalStores(device)) {
    // A loop device rests on whatever holds its file.
    if (!store->backingFile.isEmpty()) addAll(stores, storesOfPath(store->backingFile, seen));
    else addAll(stores, {store});
  }
  return stores;
}

QList<const BlockDevice*> System::fileSystemDevices(const Mount& mount) const {
  QList<const BlockDevice*> found;
  if (mount.fileSystem == QStringLiteral("zfs")) {
    // "rpool/ROOT/ubuntu": the pool's members carry its name as their label.
    const QString pool = mount.source.section(u'/', 0, 0);
    for (const BlockDevice& device : devices) {
      if (device.fileSystem == QStringLiteral("zfs_member") && device.label == pool) found.append(&device);
    }
    return found;
  }
  const BlockDevice* named = deviceOf(mount);
  if (!named) return found;
  found.append(named);
  if (mount.fileSystem != QStringLiteral("btrfs")) return found;
  // The kernel's own list of the mounted file system's devices, and udev's
  // (when sysfs lacks it): every device with the same file system UUID.
  for (const QStringList& members : btrfsMembers) {
    if (!members.contains(named->name)) continue;
    for (const QString& name : members) {
      const BlockDevice* member = byName(name);
      if (member && !found.contains(member)) found.append(member);
    }
  }
  if (named->fileSystemUuid.isEmpty()) return found;
  for (const BlockDevice& device : devices) {
    if (device.fileSystem == QStringLiteral("btrfs") && device.fileSystemUuid == named->fileSystemUuid &&
        !found.contains(&device))
      found.append(&device);
  }
  return found;
}

QList<const BlockDevice*> System::storesOfMount(const Mount& mount, Visited& seen) const {
  // Each mount is followed once: a loop device over a file on itself, or an
  // overlay over its own directories, ends here.
  if (seen.contains(&mount)) return {};
  seen.insert(&mount);
  QList<const BlockDevice*> stores;
  const QList<const BlockDevice*> members = fileSystemDevices(mount);
  for (const BlockDevice* device : members) addAll(stores, storesOfDevice(*device, seen));
  if (!members.isEmpty()) return stores;
  if (mount.fileSystem == QStringLiteral("overlay")) {
    for (const QString& directory : overlayDirectories(mount.options)) addAll(stores, storesOfPath(directory, seen));
  }
  return stores;
}

QList<const BlockDevice*> System::storesOfPath(const QString& path, Visited& seen) const {
  const QString wanted = QDir::cleanPath(path);
  // The mount that holds `path`: the longest mount point above it, the last mounted there.
  const Mount* holder = nullptr;
  for (const Mount& mount : mounts) {
    const bool above = wanted == mount.mountPoint || mount.mountPoint == QStringLiteral("/") ||
                       wanted.startsWith(mount.mountPoint + u'/');
    if (above && (!holder || mount.mountPoint.size() >= holder->mountPoint.size())) holder = &mount;
  }
  if (!holder) return {};
  return storesOfMount(*holder, seen);
}

QList<const BlockDevice*> System::storesUnder(const QString& path) const {
  Visited seen;
  const QString wanted = QDir::cleanPath(path);
  // A device node names its device directly.
  for (const BlockDevice& device : devices) {
    if (device.devicePath() == wanted) return storesOfDevice(device, seen);
  }
  return storesOfPath(wanted, seen);
}

QStringList System::systemDisks() const {
  QList<const BlockDevice*> stores;
  for (const std::string& point : platform::linuxSystemMountPoints()) {
    const QString mountPoint = QString::fromStdString(point);
    for (const Mount& mount : mounts) {
      if (mount.mountPoint != mountPoint) continue;
      Visited seen;
      addAll(stores, storesOfMount(mount, seen));
    }
  }
  // Active swap: "/dev/sda2 partition …" or "/swapfile file …", after a header line.
  const QList<QByteArray> lines = swaps.split('\n');
  for (qsizetype index = 1; index < lines.size(); ++index) {
    const QByteArray name = lines[index].split(' ').value(0).split('\t').value(0);
    if (!name.isEmpty()) addAll(stores, storesUnder(QString::fromUtf8(name).replace(QStringLiteral("\\040"), QStringLiteral(" "))));
  }
  QStringList disks;
  for (const BlockDevice* store : stores) {
    const QString disk = store->whole ? store->name : store->parent;
    if (!disks.contains(disk)) disks.append(disk);
  }
  return disks;
}

}  // namespace quorvel::diskutil
