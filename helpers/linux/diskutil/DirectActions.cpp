// SPDX-License-Identifier: GPL-3.0-or-later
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
  process.closeWriteChannel();
  process.waitForFinished(-1);
  if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
  return program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll()).trimmed();
}

}  // namespace

QString mountFolderName(const QString& label, const QString& fallback) {
  // A label is anyone's text: no slashes, no control characters, never "." or "..".
  QString name;
  for (const QChar character : label) name += character == u'/' || character.category() == QChar::Other_Control ? u'_' : character;
  name = name.trimmed();
  if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return fallback;
  return name;
}

namespace {

// Mounts a FAT volume where a desktop would: /media/LABEL (LABEL 1, … when taken).
QString mountFat(const QString& partition, const QString& label) {
  const QString base = QStringLiteral("/media/") + mountFolderName(label, QFileInfo(partition).fileName());
  QString point = base;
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
  if (::ioctl(descriptor, BLKGETSIZE64, &size) == 0 && size > 1024 * 1024) {
    blkpg_partition partition{};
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

QString partitionPath(const QString& devicePath, int number) {
  const bool endsInDigit = !devicePath.isEmpty() && devicePath.back().isDigit();
  return devicePath + (endsInDigit ? QStringLiteral("p") : QString()) + QString::number(number);
}

QString actionRefusal(const System& system, const BlockDevice& disk) {
  if (!disk.whole) return disk.identifier() + QStringLiteral(" is not a whole disk");
  if (disk.optical) return disk.identifier() + QStringLiteral(" is an optical drive");
  if (!disk.external) return disk.identifier() + QStringLiteral(" is an internal disk");
  if (disk.isVirtual) return disk.identifier() + QStringLiteral(" is not a physical disk");
  if (system.systemDisks().contains(disk.name)) return disk.identifier() + QStringLiteral(" holds the running system");
  return {};
}

QString DirectActions::unmountVolume(const MountedVolume& volume, bool force) {
  if (::umount2(QFile::encodeName(volume.mountPoint).constData(), force ? MNT_DETACH : 0) != 0)
    return QString::fromLocal8Bit(std::strerror(errno));
  // The folders under /media are made for one mount, as a desktop's are.
  if (volume.mountPoint.startsWith(QStringLiteral("/media/"))) QDir().rmdir(volume.mountPoint);
  return {};
}

QString DirectActions::mountVolume(const BlockDevice& volume) {
  if (volume.fileSystem != QStringLiteral("vfat")) return QStringLiteral("not a FAT volume");
  return mountFat(volume.devicePath(), volume.label).isEmpty() ? QStringLiteral("mount failed") : QString();
}

QString DirectActions::ejectDrive(const BlockDevice& disk) {
  // This disk's own writes only, not every file system of the machine: its
  // volumes were unmounted (and so flushed) before, and the device's cache
  // is written out here before it is dropped.
  const int descriptor = ::open(QFile::encodeName(disk.devicePath()).constData(), O_RDONLY | O_CLOEXEC);
  if (descriptor >= 0) {
    ::fsync(descriptor);
    ::ioctl(descriptor, BLKFLSBUF, 0);
    ::close(descriptor);
  }
  // A SCSI (USB mass storage) disk is taken off the bus, as a power-off does.
  QFile remove(QStringLiteral("/sys/block/%1/device/delete").arg(disk.name));
  if (remove.open(QIODevice::WriteOnly)) remove.write("1");
  return {};
}

EraseOutcome partitionFormatAndMount(const QString& devicePath, const QString& name) {
  // One DOS partition of type 0x0C (FAT32 LBA) from sector 2048, 1 MiB in.
  QString error = runProgram(QStringLiteral("/usr/sbin/sfdisk"),
                             {QStringLiteral("--quiet"), QStringLiteral("--wipe"), QStringLiteral("always"),
                              QStringLiteral("--wipe-partitions"), QStringLiteral("always"), devicePath},
                             "label: dos\nstart=2048, type=c\n");
  if (!error.isEmpty()) return {{}, error};
  const QString partition = partitionPath(devicePath, 1);
  if (!waitForNode(partition, 1500)) {
    // Some kernels don't rescan every device (loop devices among them): add
    // the one partition ourselves, exactly as the table has it.
    addFirstPartition(devicePath);
    if (!waitForNode(partition, 10'000)) return {{}, partition + QStringLiteral(" didn't appear")};
  }
  error = runProgram(QStringLiteral("/usr/sbin/mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"),
                                                             QStringLiteral("-n"), name, partition});
  if (!error.isEmpty()) return {{}, error};
  const QString point = mountFat(partition, name);
  if (point.isEmpty()) return {{}, QStringLiteral("mounting ") + partition + QStringLiteral(" failed")};
  return {point, {}};
}

QString DirectActions::partitionAndFormat(const BlockDevice& disk, const QString& name) {
  return partitionFormatAndMount(disk.devicePath(), name).error;
}

}  // namespace quorvel::diskutil
