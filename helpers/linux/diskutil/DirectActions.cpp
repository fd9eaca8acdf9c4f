// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiskActions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <linux/blkpg.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::diskutil {

namespace {

bool kernelHas(const char* fileSystem) {
  QFile filesystems(QStringLiteral("/proc/filesystems"));
  return filesystems.open(QIODevice::ReadOnly) && filesystems.readAll().contains(QByteArray("\t") + fileSystem + '\n');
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

// Mounts a FAT or exFAT volume where a desktop would: /media/LABEL (LABEL 1,
// … when taken); through FUSE where the kernel lacks the file system.
// Whether `folder` is where a volume is mounted: a freshly erased one is
// as empty as a folder left behind.
bool isMountPoint(const QString& folder) {
  struct stat own {}, parent {};
  return ::stat(QFile::encodeName(folder).constData(), &own) == 0 &&
         ::stat(QFile::encodeName(folder + QStringLiteral("/..")).constData(), &parent) == 0 && own.st_dev != parent.st_dev;
}

QString mountVolumeAt(const QString& partition, const QString& label, FileSystem fileSystem) {
  // Two sticks erased at once under one label: the folder is chosen and
  // mounted under a lock, so they never share it.
  QDir().mkpath(QStringLiteral("/run/lock"));
  const int lock = ::open("/run/lock/quorvel-media.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  const auto unlock = qScopeGuard([lock] {
    if (lock >= 0) ::close(lock);
  });
  const QString base = QStringLiteral("/media/") + mountFolderName(label, QFileInfo(partition).fileName());
  QString point = base;
  for (int suffix = 1; QFileInfo(point).exists() && (!QDir(point).isEmpty() || isMountPoint(point)); ++suffix)
    point = base + u' ' + QString::number(suffix);
  QDir().mkpath(point);
  const char* type = fileSystem == FileSystem::fat32 ? "vfat" : "exfat";
  const char* options = fileSystem == FileSystem::fat32 ? "utf8,shortname=mixed" : "iocharset=utf8";
  if (kernelHas(type)) {
    if (::mount(QFile::encodeName(partition).constData(), QFile::encodeName(point).constData(), type, 0, options) == 0)
      return point;
  } else if (fileSystem == FileSystem::fat32 &&
             runProgram(QStringLiteral("/usr/bin/fusefat"),
                        {QStringLiteral("-o"), QStringLiteral("rw+,fsname=") + partition, partition, point}, {}, true)
                 .isEmpty()) {
    // Without vfat in the kernel, FUSE serves it; fsname lets the mount
    // table name the partition, so `info` finds the mount point.
    return point;
  } else if (fileSystem == FileSystem::exfat &&
             runProgram(QStringLiteral("/usr/sbin/mount.exfat-fuse"),
                        {partition, point}, {}, true)
                 .isEmpty()) {
    return point;
  }
  QDir().rmdir(point);
  return {};
}


// A partition's place in 512-byte sectors, as the table or the kernel has it.
struct Extent {
  quint64 start = 0;
  quint64 sectors = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};

// Entry `number` (1 to 4) of the DOS table just written, read back from the device.
std::optional<Extent> tableEntry(const QString& devicePath, int number) {
  QFile device(devicePath);
  if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
  const QByteArray sector = device.read(512);
  if (sector.size() < 512) return std::nullopt;
  const int entry = 446 + 16 * (number - 1);
  const auto little32 = [&](int at) {
    quint64 value = 0;
    for (int index = 3; index >= 0; --index) value = value << 8 | static_cast<quint8>(sector[at + index]);
    return value;
  };
  return Extent{little32(entry + 8), little32(entry + 12)};
}

// Where the kernel's node for a partition of `devicePath` lies (sysfs).
std::optional<Extent> nodeExtent(const QString& devicePath, const QString& partition) {
  const QString folder = QStringLiteral("/sys/class/block/%1/%2")
                             .arg(QFileInfo(devicePath).fileName(), QFileInfo(partition).fileName());
  QFile start(folder + QStringLiteral("/start"));
  QFile size(folder + QStringLiteral("/size"));
  if (!start.open(QIODevice::ReadOnly) || !size.open(QIODevice::ReadOnly)) return std::nullopt;
  bool startRead = false;
  bool sizeRead = false;
  const Extent extent{start.readAll().trimmed().toULongLong(&startRead), size.readAll().trimmed().toULongLong(&sizeRead)};
  if (!startRead || !sizeRead) return std::nullopt;
  return extent;
}

bool partitionIoctl(const QString& devicePath, int operation, int number, const Extent& extent = {}) {
  const int descriptor = ::open(QFile::encodeName(devicePath).constData(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  blkpg_partition partition{};
  partition.start = static_cast<long long>(extent.start * 512);
  partition.length = static_cast<long long>(extent.sectors * 512);
  partition.pno = number;
  blkpg_ioctl_arg argument{};
  argument.op = operation;
  argument.datalen = sizeof partition;
  argument.data = &partition;
  const bool done = ::ioctl(descriptor, BLKPG, &argument) == 0;
  ::close(descriptor);
  return done;
}

bool waitForExtent(const QString& devicePath, const QString& partition, const Extent& wanted, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (QFileInfo::exists(partition) && nodeExtent(devicePath, partition) == wanted) return true;
    if (clock.elapsed() >= milliseconds) return false;
    QThread::msleep(50);
  }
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
  FileSystem fileSystem = FileSystem::fat32;
  if (volume.fileSystem == QStringLiteral("exfat")) fileSystem = FileSystem::exfat;
  else if (volume.fileSystem != QStringLiteral("vfat")) return QStringLiteral("not a FAT or exFAT volume");
  return mountVolumeAt(volume.devicePath(), volume.label, fileSystem).isEmpty() ? QStringLiteral("mount failed") : QString();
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
  // A device whose partitions the kernel doesn't scan (a loop device without
  // it) keeps nodes that were added by hand: they go with the stick, so a
  // device used again never finds one that belongs to another table.
  QFile scanned(QStringLiteral("/sys/block/%1/loop/partscan").arg(disk.name));
  if (scanned.open(QIODevice::ReadOnly) && scanned.readAll().trimmed() == "0") {
    for (int number = 1; number <= 4; ++number) {
      if (QFileInfo::exists(partitionPath(disk.devicePath(), number))) partitionIoctl(disk.devicePath(), BLKPG_DEL_PARTITION, number);
    }
  }
  // A SCSI (USB mass storage) disk is taken off the bus, as a power-off does.
  QFile remove(QStringLiteral("/sys/block/%1/device/delete").arg(disk.name));
  if (remove.open(QIODevice::WriteOnly)) remove.write("1");
  return {};
}

// Zeroes `bytes` at both ends of the device: the boot records and tables a
// hybrid image leaves there (a GPT's backup lies in the last sectors).
QString zeroBothEnds(const QString& devicePath, qint64 bytes) {
  const int device = ::open(QFile::encodeName(devicePath).constData(), O_WRONLY | O_CLOEXEC);
  if (device < 0) return devicePath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
  std::uint64_t size = 0;
  QString error;
  if (::ioctl(device, BLKGETSIZE64, &size) != 0) size = 0;
  const QByteArray zeros(static_cast<qsizetype>(std::min<std::uint64_t>(size, static_cast<std::uint64_t>(bytes))), '\0');
  for (const std::uint64_t offset : {std::uint64_t{0}, size - static_cast<std::uint64_t>(zeros.size())}) {
    if (::pwrite(device, zeros.constData(), static_cast<size_t>(zeros.size()), static_cast<off_t>(offset)) != zeros.size())
      error = QStringLiteral("wiping ") + devicePath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
  }
  if (error.isEmpty() && ::fsync(device) != 0) error = QString::fromLocal8Bit(std::strerror(errno));
  ::close(device);
  return error;
}

// A BIOS starts any disk whose first sector ends in 55 AA, and runs the
// code before its table: zeros there run into whatever follows. `int 18h`
// asks the firmware to try its next boot device instead, as a data disk's
// boot code does.
QString writeNoSystemBootCode(const QString& devicePath) {
  static constexpr char code[] = {'\xCD', '\x18', '\xF4', '\xEB', '\xFD'};  // int 18h; then hlt, forever
  const int device = ::open(QFile::encodeName(devicePath).constData(), O_WRONLY | O_CLOEXEC);
  if (device < 0) return devicePath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
  QString error;
  if (::pwrite(device, code, sizeof code, 0) != static_cast<ssize_t>(sizeof code) || ::fsync(device) != 0)
    error = QStringLiteral("writing the boot code: ") + QString::fromLocal8Bit(std::strerror(errno));
  ::close(device);
  return error;
}

namespace {

// The node of partition `number` as the table just written has it. Some
// kernels don't rescan every device (loop devices among them): the node is
// then replaced by one exactly as the table has it. A node left from before
// (the device reused, larger now) would otherwise take the file system at
// its old size.
QString settledNode(const QString& devicePath, int number) {
  const QString partition = partitionPath(devicePath, number);
  const std::optional<Extent> table = tableEntry(devicePath, number);
  if (!table || table->sectors == 0) return {};
  if (!waitForExtent(devicePath, partition, *table, 1500)) {
    if (QFileInfo::exists(partition)) partitionIoctl(devicePath, BLKPG_DEL_PARTITION, number);
    partitionIoctl(devicePath, BLKPG_ADD_PARTITION, number, *table);
    if (!waitForExtent(devicePath, partition, *table, 10'000)) return {};
  }
  return partition;
}

// Every signature libblkid knows, anywhere, then both ends outright; then
// the DOS table `script` and the boot code of a disk that starts nothing.
QString freshTable(const QString& devicePath, const QByteArray& script) {
  QString error = runProgram(QStringLiteral("/usr/sbin/wipefs"), {QStringLiteral("--all"), QStringLiteral("--force"),
                                                                   QStringLiteral("--quiet"), devicePath});
  if (error.isEmpty()) error = zeroBothEnds(devicePath, 1024 * 1024);
  if (error.isEmpty())
    error = runProgram(QStringLiteral("/usr/sbin/sfdisk"),
                       {QStringLiteral("--quiet"), QStringLiteral("--wipe"), QStringLiteral("always"),
                        QStringLiteral("--wipe-partitions"), QStringLiteral("always"), devicePath},
                       script);
  if (error.isEmpty()) error = writeNoSystemBootCode(devicePath);
  return error;
}

}  // namespace

EraseOutcome partitionFormatAndMount(const QString& devicePath, FileSystem fileSystem, const QString& name) {
  const bool fat = fileSystem == FileSystem::fat32;
  // One DOS partition from sector 2048, 1 MiB in: 0x0C FAT32 (LBA), 0x07 exFAT.
  QString error = freshTable(devicePath, fat ? "label: dos\nstart=2048, type=c\n" : "label: dos\nstart=2048, type=7\n");
  if (!error.isEmpty()) return {{}, error};
  const QString partition = settledNode(devicePath, 1);
  if (partition.isEmpty()) return {{}, partitionPath(devicePath, 1) + QStringLiteral(" doesn't match the partition table")};
  error = fat ? runProgram(QStringLiteral("/usr/sbin/mkfs.fat"),
                           {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"), name, partition})
              : runProgram(QStringLiteral("/usr/sbin/mkfs.exfat"), {QStringLiteral("-L"), name, partition});
  if (!error.isEmpty()) return {{}, error};
  const QString point = mountVolumeAt(partition, name, fileSystem);
  if (point.isEmpty()) return {{}, QStringLiteral("mounting ") + partition + QStringLiteral(" failed")};
  return {point, {}};
}

EraseOutcome partitionLiveAndMount(const QString& devicePath, const LiveLayout& layout) {
  constexpr qint64 sector = 512;
  const qint64 fatSectors = layout.fatSize / sector;
  const QByteArray second = layout.keptSize > 0 ? QByteArray("size=") + QByteArray::number(layout.keptSize / sector) + ", "
                                                 : QByteArray();
  // The files' partition of the EFI system type, active for BIOS loaders;
  // the kept files' partition after it, each 1 MiB aligned.
  QString error = freshTable(devicePath, "label: dos\nstart=2048, size=" + QByteArray::number(fatSectors) +
                                             ", type=ef, bootable\n" + second + "type=83\n");
  if (!error.isEmpty()) return {{}, error};
  const QString files = settledNode(devicePath, 1);
  const QString kept = settledNode(devicePath, 2);
  if (files.isEmpty() || kept.isEmpty()) return {{}, devicePath + QStringLiteral(": the partitions don't match the table")};
  error = runProgram(QStringLiteral("/usr/sbin/mkfs.fat"),
                     {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"), layout.fatName, files});
  if (!error.isEmpty()) return {{}, error};
  // Its one file made by mkfs itself, from a folder of this process's own.
  QTemporaryDir content;
  if (!content.isValid()) return {{}, QStringLiteral("no temporary folder")};
  QStringList arguments{QStringLiteral("-F"), QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ext4"),
                        QStringLiteral("-L"), layout.keptLabel};
  if (!layout.conf.isEmpty()) {
    QFile conf(content.filePath(QStringLiteral("persistence.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write(layout.conf) != layout.conf.size()) return {{}, QStringLiteral("persistence.conf not made")};
    conf.close();
    arguments << QStringLiteral("-d") << content.path();
  }
  error = runProgram(QStringLiteral("/usr/sbin/mke2fs"), arguments << kept);
  if (!error.isEmpty()) return {{}, error};
  const QString point = mountVolumeAt(files, layout.fatName, FileSystem::fat32);
  if (point.isEmpty()) return {{}, QStringLiteral("mounting ") + files + QStringLiteral(" failed")};
  return {point, {}};
}

QString DirectActions::partitionLive(const BlockDevice& disk, const LiveLayout& layout) {
  return partitionLiveAndMount(disk.devicePath(), layout).error;
}

QString DirectActions::checkVolume(const BlockDevice& volume) {
  if (volume.fileSystem == QStringLiteral("vfat"))
    return runProgram(QStringLiteral("/usr/sbin/fsck.fat"), {QStringLiteral("-n"), volume.devicePath()});
  if (volume.fileSystem.startsWith(QStringLiteral("ext")))
    return runProgram(QStringLiteral("/usr/sbin/e2fsck"), {QStringLiteral("-f"), QStringLiteral("-n"), volume.devicePath()});
  return QStringLiteral("no check for this file system");
}

QString DirectActions::partitionAndFormat(const BlockDevice& disk, FileSystem fileSystem, const QString& name) {
  return partitionFormatAndMount(disk.devicePath(), fileSystem, name).error;
}

std::unique_ptr<DiskActions> directActions(const System& system) { return std::make_unique<DirectActions>(system); }

}  // namespace quorvel::diskutil
