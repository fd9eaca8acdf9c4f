/*
 * Unmounts, mounts, ejects and erases a disk through system calls and helper programs, answering
 * with an exit status and the text to print. The disk's volumes come from the System passed in,
 * which isn't read again after a change made here. Eject and erase both start with an unforced
 * unmount and stop if any volume stays busy. An erase then partitions, formats and mounts in that
 * order, each step needing the one before. eraseRefusal is a separate question that eraseFat32
 * doesn't ask itself.
 */
#include "DiskActions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/blkpg.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quorvel::diskutil {

namespace {

// Compared with whole mount points, not as prefixes: a stick mounted at /home/stick doesn't match
// /home.
const QStringList systemPaths{"/", "/boot", "/boot/efi", "/efi", "/usr", "/var", "/home", "/etc", "/opt", "/srv"};

// The disk itself, its partitions, and whatever is stacked on any of them.
QList<const BlockDevice*> devicesOn(const System& system, const BlockDevice& disk) {
  QList<const BlockDevice*> found{&disk};
  for (const BlockDevice* partition : system.partitionsOf(disk)) found.append(partition);
  for (const BlockDevice& device : system.devices) {
    for (const BlockDevice* store : system.physicalStores(device)) {
      // The list grows during this pass, so a device stacked on one added a moment ago is taken
      // too. The second test keeps a device with two stores on this disk from being listed twice.
      if (found.contains(store) && !found.contains(&device)) found.append(&device);
    }
  }
  return found;
}

QStringList mountPointsOn(const System& system, const BlockDevice& disk) {
  QStringList points;
  for (const BlockDevice* device : devicesOn(system, disk)) {
    for (const Mount& mount : system.mounts) {
      // The source has to be compared as well: a FUSE mount has device numbers of its own, and
      // only the fsname set in mountFat ties it to the partition.
      if ((mount.devNumbers == device->devNumbers || mount.source == device->devicePath()) &&
          !points.contains(mount.mountPoint))
        points.append(mount.mountPoint);
    }
  }
  return points;
}

bool usedAsSwap(const BlockDevice& device) {
  QFile swaps(QStringLiteral("/proc/swaps"));
  if (!swaps.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : swaps.readAll().split('\n')) {
    // The trailing space ends the name, so /dev/sdb1 doesn't match a line for /dev/sdb10.
    if (line.startsWith(device.devicePath().toUtf8() + ' ')) return true;
  }
  return false;
}

// The kernel lists only file systems registered at this moment, so vfat in a module not yet loaded
// counts as absent. The tab and newline make the whole name match.
bool kernelHasVfat() {
  QFile filesystems(QStringLiteral("/proc/filesystems"));
  return filesystems.open(QIODevice::ReadOnly) && filesystems.readAll().contains("\tvfat\n");
}

// Runs a program to its end; empty on success, else what went wrong. A
// program that leaves a server behind (fusefat) writes to the null device,
// so the server never writes into a pipe nobody reads.
QString runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                   bool leavesServer = false) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  if (leavesServer) process.setStandardOutputFile(QProcess::nullDevice());
  process.start(program, arguments);
  if (!process.waitForStarted(-1)) return program + QStringLiteral(" didn't start");
  if (!input.isEmpty()) process.write(input);
  // Ends the program's input. sfdisk reads its script to the end, and with no time limit on the
  // wait below, an open channel would hang both.
  process.closeWriteChannel();
  process.waitForFinished(-1);
  if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
  // Never empty, even when the program printed nothing or its output went to the null device, so
  // callers can test for failure with isEmpty().
  return program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll()).trimmed();
}

// Mounts a FAT volume where a desktop would: /media/LABEL (LABEL 1, … when taken).
QString mountFat(const QString& partition, const QString& label) {
  const QString base = QStringLiteral("/media/") + (label.isEmpty() ? QFileInfo(partition).fileName() : label);
  QString point = base;
  // An existing but empty folder is reused. With files in /media/STICK the next try is
  // "/media/STICK 1", then "/media/STICK 2".
  for (int suffix = 1; QFileInfo(point).exists() && !QDir(point).isEmpty(); ++suffix)
    point = base + u' ' + QString::number(suffix);
  QDir().mkpath(point);
  if (kernelHasVfat()) {
    if (::mount(QFile::encodeName(partition).constData(), QFile::encodeName(point).constData(), "vfat", 0,
                "utf8,shortname=mixed") == 0)
      return point;
  } else if (runProgram(QStringLiteral("/usr/bin/fusefat"),
                        {QStringLiteral("-o"), QStringLiteral("rw+,fsname=") + partition, partition, point}, {}, true)
                 .isEmpty()) {
    // Without vfat in the kernel, FUSE serves it; fsname lets the mount
    // table name the partition, so `info` finds the mount point.
    return point;
  }
  // rmdir removes only an empty folder, so a failed mount can't take files with it. The empty
  // result tells the caller that nothing was mounted.
  QDir().rmdir(point);
  return {};
}

bool waitForNode(const QString& path, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) {
    if (QFileInfo::exists(path)) return true;
    QThread::msleep(50);
  }
  return false;
}

void addFirstPartition(const QString& devicePath) {
  const int descriptor = ::open(QFile::encodeName(devicePath).constData(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  quint64 size = 0;
  // Anything of 1 MiB or less has no room behind the partition's start, and the subtraction below
  // would give a length of zero or less.
  if (::ioctl(descriptor, BLKGETSIZE64, &size) == 0 && size > 1024 * 1024) {
    blkpg_partition partition{};
    // BLKPG counts in bytes, not sectors: 2048 sectors of 512 bytes are 1 MiB. An 8 MiB device
    // thus gets a partition of 7 MiB.
    partition.start = 1024 * 1024;
    partition.length = static_cast<long long>(size) - 1024 * 1024;
    partition.pno = 1;
    blkpg_ioctl_arg argument{};
    argument.op = BLKPG_ADD_PARTITION;
    argument.datalen = sizeof partition;
    argument.data = &partition;
    ::ioctl(descriptor, BLKPG, &argument);
  }
  ::close(descriptor);
}

}  // namespace

// /dev/sdb gives /dev/sdb1, but /dev/loop3 gives /dev/loop3p1; without the "p" it would name
// another disk, /dev/loop31.
QString partitionPath(const QString& devicePath, int number) {
  const bool endsInDigit = !devicePath.isEmpty() && devicePath.back().isDigit();
  return devicePath + (endsInDigit ? QStringLiteral("p") : QString()) + QString::number(number);
}

bool holdsSystemPath(const System& system, const BlockDevice& disk) {
  for (const QString& point : mountPointsOn(system, disk)) {
    if (systemPaths.contains(point)) return true;
  }
  // Swap has no mount point, so the search above can't see it.
  for (const BlockDevice* device : devicesOn(system, disk)) {
    if (usedAsSwap(*device)) return true;
  }
  return false;
}

// Gives the first reason that applies, or an empty string when none does.
QString eraseRefusal(const System& system, const BlockDevice& disk) {
  if (!disk.whole) return disk.identifier() + QStringLiteral(" is not a whole disk");
  if (!disk.external) return disk.identifier() + QStringLiteral(" is an internal disk");
  if (disk.isVirtual) return disk.identifier() + QStringLiteral(" is not a physical disk");
  if (holdsSystemPath(system, disk)) return disk.identifier() + QStringLiteral(" holds the running system");
  return {};
}

// Tries every mount point even after a failure, so the answer names all that stayed busy. With
// force, MNT_DETACH takes the mount out of the tree at once, while the file system lives on until
// its last open file closes. A disk with nothing mounted succeeds.
ActionResult DirectActions::unmountDisk(const BlockDevice& disk, bool force) {
  QStringList failures;
  for (const QString& point : mountPointsOn(system_, disk)) {
    if (::umount2(QFile::encodeName(point).constData(), force ? MNT_DETACH : 0) != 0)
      failures.append(point + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
  }
  if (!failures.isEmpty()) {
    return {1, QStringLiteral("Unmount of %1 failed: at least one volume could not be unmounted\n%2\n")
                   .arg(disk.identifier(), failures.join(u'\n'))};
  }
  return {0, (force ? QStringLiteral("Forced unmount of all volumes on %1 was successful\n")
                    : QStringLiteral("Unmount of all volumes on %1 was successful\n"))
                 .arg(disk.identifier())};
}

ActionResult DirectActions::mountDisk(const BlockDevice& disk) {
  QList<const BlockDevice*> volumes = system_.partitionsOf(disk);
  // A disk without partitions may carry a file system directly, so it is tried as a volume itself.
  if (volumes.isEmpty()) volumes.append(&disk);
  int mounted = 0;
  for (const BlockDevice* volume : volumes) {
    if (!volume->mountPoint.isEmpty()) continue;
    if (volume->fileSystem == QStringLiteral("vfat") && !mountFat(volume->devicePath(), volume->label).isEmpty())
      ++mounted;
  }
  // The status is 0 even when nothing was mounted; only the text tells the two apart.
  return {0, mounted > 0 ? QStringLiteral("Volume(s) mounted successfully\n")
                         : QStringLiteral("Volume(s) on %1 were not mounted\n").arg(disk.identifier())};
}

ActionResult DirectActions::eject(const BlockDevice& disk) {
  const ActionResult unmounted = unmountDisk(disk, false);
  if (unmounted.status != 0) return {1, QStringLiteral("Disk %1 couldn't be ejected\n").arg(disk.identifier()) + unmounted.output};
  ::sync();
  // Flushing must come before the removal below, after which the device can no longer be reached.
  const int descriptor = ::open(QFile::encodeName(disk.devicePath()).constData(), O_RDONLY | O_CLOEXEC);
  if (descriptor >= 0) {
    ::ioctl(descriptor, BLKFLSBUF, 0);
    ::close(descriptor);
  }
  // A SCSI (USB mass storage) disk is taken off the bus, as a power-off does.
  QFile remove(QStringLiteral("/sys/block/%1/device/delete").arg(disk.name));
  // Disks without this file, such as loop devices, fail to open here and still count as ejected.
  if (remove.open(QIODevice::WriteOnly)) remove.write("1");
  return {0, QStringLiteral("Disk %1 ejected\n").arg(disk.identifier())};
}

EraseOutcome partitionFormatAndMount(const QString& devicePath, const QString& name) {
  // One DOS partition of type 0x0C (FAT32 LBA) from sector 2048, 1 MiB in.
  QString error = runProgram(QStringLiteral("/usr/sbin/sfdisk"),
                             {QStringLiteral("--quiet"), QStringLiteral("--wipe"), QStringLiteral("always"),
                              QStringLiteral("--wipe-partitions"), QStringLiteral("always"), devicePath},
                             "label: dos\nstart=2048, type=c\n");
  // An outcome carries either a mount point or an error, never both.
  if (!error.isEmpty()) return {{}, error};
  const QString partition = partitionPath(devicePath, 1);
  if (!waitForNode(partition, 1500)) {
    // Some kernels don't rescan every device (loop devices among them): add
    // the one partition ourselves, exactly as the table has it.
    addFirstPartition(devicePath);
    // The result of adding the partition isn't reported, so the node's appearance is the proof
    // that it worked.
    if (!waitForNode(partition, 10'000)) return {{}, partition + QStringLiteral(" didn't appear")};
  }
  // -F 32 forces FAT32 where mkfs.fat would otherwise choose by size. A FAT label holds at most 11
  // characters; a longer name comes back as the program's error.
  error = runProgram(QStringLiteral("/usr/sbin/mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"),
                                                             QStringLiteral("-n"), name, partition});
  if (!error.isEmpty()) return {{}, error};
  const QString point = mountFat(partition, name);
  if (point.isEmpty()) return {{}, QStringLiteral("mounting ") + partition + QStringLiteral(" failed")};
  return {point, {}};
}

// The output grows step by step, so a failure is reported after the lines of the steps already
// begun. Once partitioning has started, a later failure doesn't bring the old contents back.
ActionResult DirectActions::eraseFat32(const BlockDevice& disk, const QString& name) {
  QString output = QStringLiteral("Started erase on %1\nUnmounting disk\n").arg(disk.identifier());
  const ActionResult unmounted = unmountDisk(disk, false);
  if (unmounted.status != 0) return {1, output + unmounted.output};
  output += QStringLiteral("Creating the partition map\nFormatting %1 as MS-DOS (FAT32) with name %2\n")
                .arg(disk.identifier() + QStringLiteral("s1"), name);
  const EraseOutcome erased = partitionFormatAndMount(disk.devicePath(), name);
  if (!erased.error.isEmpty()) return {1, output + erased.error + u'\n'};
  return {0, output + QStringLiteral("Mounting disk\nFinished erase on %1\n").arg(disk.identifier())};
}

}  // namespace quorvel::diskutil
