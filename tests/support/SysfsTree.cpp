// SPDX-License-Identifier: GPL-3.0-or-later
#include "SysfsTree.h"

#include "RecordingScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvel::fakes {

namespace {

// Lays out files and links in a temporary folder the way Linux shows disks, partitions, mounts and
// udev's records. Disks come first, because addPartition finds its place through the link addDisk
// makes in /sys/block. Volumes and mounts are tied to a disk only by the device numbers the caller
// repeats. Mount lines pile up in memory and the whole table is written again for each one.
void put(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  writeFile(path, text);
}

}  // namespace

SysfsTree::SysfsTree() {
  QDir().mkpath(root() + QStringLiteral("/sys/block"));
  // A tree without mounts still has a table to read, an empty one.
  put(root() + QStringLiteral("/proc/self/mountinfo"), {});
}

QString SysfsTree::diskDirectory(const QString& name) const {
  // Follows the link to the real directory. The result is empty for a disk that wasn't added.
  return QFileInfo(root() + QStringLiteral("/sys/block/") + name).canonicalFilePath();
}

void SysfsTree::addDisk(const Disk& disk) {
  // /sys/block/NAME is a link into the device tree, as on a live system.
  const QString devices = disk.deviceDirectory.isEmpty() ? QStringLiteral("virtual") : disk.deviceDirectory;
  // With no deviceDirectory, sdb lands in /sys/devices/virtual/block/sdb.
  const QString directory = root() + QStringLiteral("/sys/devices/") + devices + QStringLiteral("/block/") + disk.name;
  QDir().mkpath(directory);
  // The target is relative to /sys/block, which keeps it inside the fixture: from there,
  // ../devices/virtual/block/sdb is the directory just made.
  QFile::link(QStringLiteral("../devices/") + devices + QStringLiteral("/block/") + disk.name,
              root() + QStringLiteral("/sys/block/") + disk.name);
  put(directory + QStringLiteral("/diskseq"), disk.sequence.toUtf8() + '\n');
  // The kernel counts in units of 512 bytes whatever the disk's own sector size: 16000000000 bytes
  // are written as 31250000.
  put(directory + QStringLiteral("/size"), QByteArray::number(disk.size / 512) + '\n');
  put(directory + QStringLiteral("/dev"), disk.devNumbers.toUtf8() + '\n');
  put(directory + QStringLiteral("/removable"), disk.removable ? "1\n" : "0\n");
  // A virtual disk has no hardware behind it, so it gets neither the link nor the identity files.
  if (!disk.deviceDirectory.isEmpty()) {
    const QString device = root() + QStringLiteral("/sys/devices/") + disk.deviceDirectory;
    QFile::link(device, directory + QStringLiteral("/device"));
    // An empty field leaves its file out, so a reader meets a missing attribute and not a blank
    // one.
    if (!disk.vendor.isEmpty()) put(device + QStringLiteral("/vendor"), disk.vendor.toUtf8() + '\n');
    if (!disk.model.isEmpty()) put(device + QStringLiteral("/model"), disk.model.toUtf8() + '\n');
    if (!disk.cardName.isEmpty()) put(device + QStringLiteral("/name"), disk.cardName.toUtf8() + '\n');
    if (!disk.cardType.isEmpty()) put(device + QStringLiteral("/type"), disk.cardType.toUtf8() + '\n');
  }
  QDir().mkpath(directory + QStringLiteral("/slaves"));
  QDir().mkpath(directory + QStringLiteral("/holders"));
  // Here the entry's name carries the meaning; an empty file takes the place of the kernel's link.
  for (const QString& slave : disk.slaves) put(directory + QStringLiteral("/slaves/") + slave, {});
  if (!disk.mapperName.isEmpty()) put(directory + QStringLiteral("/dm/name"), disk.mapperName.toUtf8() + '\n');
  if (!disk.backingFile.isEmpty()) put(directory + QStringLiteral("/loop/backing_file"), disk.backingFile.toUtf8() + '\n');
  // The same file as cardType's, written later, so scsiType wins where both are set.
  if (!disk.scsiType.isEmpty()) put(root() + QStringLiteral("/sys/devices/") + disk.deviceDirectory + QStringLiteral("/type"),
                                    disk.scsiType.toUtf8() + '\n');
}

void SysfsTree::addPartition(const QString& disk, const QString& name, int number, qint64 size,
                             const QString& devNumbers) {
  // Partitions sit inside the disk's real directory: sdb1 goes in block/sdb/sdb1.
  const QString directory = diskDirectory(disk) + u'/' + name;
  put(directory + QStringLiteral("/partition"), QByteArray::number(number) + '\n');
  put(directory + QStringLiteral("/size"), QByteArray::number(size / 512) + '\n');
  put(directory + QStringLiteral("/dev"), devNumbers.toUtf8() + '\n');
}

void SysfsTree::setVolume(const QString& devNumbers, const QString& label, const QString& fileSystem,
                          const QString& uuid) {
  // S: names a link under /dev, and E: a property.
  QByteArray data = "S:disk/by-uuid/" + uuid.toUtf8() + "\nE:ID_FS_UUID=" + uuid.toUtf8() + '\n';
  if (!label.isEmpty()) {
    // As udev writes them: white space made "_", and the exact label with unsafe bytes as \xNN.
    QString safe = label;
    // "My Stick" becomes My_Stick, which can't be told from a label that had the underscore
    // already; the encoded form below keeps the difference.
    for (QChar& character : safe) {
      if (character.isSpace()) character = u'_';
    }
    QByteArray encoded;
    // Works on UTF-8 bytes: the space in "My Stick" is 0x20 and gives My\x20Stick, while the bytes
    // of accented letters pass unchanged.
    for (const char byte : label.toUtf8()) {
      if (byte == ' ' || byte == '/' || byte == '\\' || byte == '"' || byte == '\'')
        encoded += "\\x" + QByteArray::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0');
      else
        encoded += byte;
    }
    data += "E:ID_FS_LABEL=" + safe.toUtf8() + "\nE:ID_FS_LABEL_ENC=" + encoded + '\n';
  }
  data += "E:ID_FS_TYPE=" + fileSystem.toUtf8() + '\n';
  // Udev names a block device's record by b and its numbers: 8:17 is kept in b8:17.
  put(root() + QStringLiteral("/run/udev/data/b") + devNumbers, data);
}

void SysfsTree::addBtrfs(const QString& uuid, const QStringList& members) {
  for (const QString& member : members) put(root() + QStringLiteral("/sys/fs/btrfs/%1/devices/%2").arg(uuid, member), {});
}

void SysfsTree::addDeviceLink(const QString& path, const QString& target) {
  QDir().mkpath(QFileInfo(root() + path).path());
  // The target is stored as given and needn't exist. A relative one counts from the link's own
  // folder.
  QFile::link(target, root() + path);
}

void SysfsTree::setSwaps(const QByteArray& table) {
  swaps_ = table;
  put(root() + QStringLiteral("/proc/swaps"), table);
}

void SysfsTree::addMount(const QString& devNumbers, const QString& mountPoint, const QString& fileSystem,
                         const QString& source, const QString& options) {
  QString escaped = mountPoint;
  // Spaces separate the fields of mountinfo, so the kernel writes one inside a path in octal:
  // "/media/My Stick" becomes /media/My\040Stick.
  escaped.replace(u' ', QStringLiteral("\\040"));
  // Mount ids count up from 100. The five texts go in by a single arg call, so a %1 inside a path
  // isn't taken for a place to fill.
  mountLines_.append(QStringLiteral("%1 1 %2 / %3 rw,relatime shared:1 - %4 %5 %6")
                         .arg(100 + mountLines_.size())
                         .arg(devNumbers, escaped, fileSystem, source, options));
  put(root() + QStringLiteral("/proc/self/mountinfo"), mountLines_.join(u'\n').toUtf8() + '\n');
}

}  // namespace quorvel::fakes
