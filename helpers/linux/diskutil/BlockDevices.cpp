// SPDX-License-Identifier: GPL-3.0-or-later
#include "BlockDevices.h"
#include "SysfsFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quorvel::diskutil {

namespace {

// Bytes written as escapes back to themselves: `lead` then `digits` digits
// in `base` (mountinfo's \ooo, udev's \xNN).
QString unescape(const QByteArray& text, const QByteArray& lead, int digits, int base) {
  QByteArray out;
  if (!text.contains(lead)) return QString::fromUtf8(text);  // most fields: nothing to undo
  // A lead with too few bytes after it, or with bytes that are no number in `base`, is copied as
  // it stands. With lead "\", 3 digits and base 8, "My\040Disk" gives 040 = 32, a blank; `index`
  // moves on by 3 and the loop's own step passes the fourth byte.
  for (qsizetype index = 0; index < text.size(); ++index) {
    if (QByteArrayView(text).sliced(index).startsWith(lead) && index + lead.size() + digits <= text.size()) {
      bool ok = false;
      const int value = text.mid(index + lead.size(), digits).toInt(&ok, base);
      if (ok) {
        out += static_cast<char>(value);
        index += lead.size() + digits - 1;
        continue;
      }
    }
    out += text[index];
  }
  // Decoded only once all bytes are together: a character of several bytes comes as several
  // escapes (\xC3\xA9 is one é) and would break if each were decoded alone.
  return QString::fromUtf8(out);
}

// mountinfo escapes blanks, tabs, line feeds and backslashes as \ooo.
QString unescapeMountField(const QByteArray& field) { return unescape(field, "\\", 3, 8); }

bool isVirtualName(const QString& name) {
  for (const char* prefix : {"loop", "dm-", "md", "zram", "nbd", "ram"}) {
    if (name.startsWith(QLatin1StringView(prefix))) return true;
  }
  return false;
}

// The bus from the device's place in the sysfs device tree.
QString busOf(const QString& name, const QString& devicePath) {
  // The first match wins, so the order counts: the name settles virtual devices before any path is
  // looked at, and a card whose reader hangs on USB reports USB, not Secure Digital.
  if (isVirtualName(name)) return QStringLiteral("Virtual");
  if (devicePath.contains(QStringLiteral("/usb"))) return QStringLiteral("USB");
  if (devicePath.contains(QStringLiteral("/firewire")) || devicePath.contains(QStringLiteral("/fw")))
    return QStringLiteral("FireWire");
  if (name.startsWith(QStringLiteral("mmcblk"))) return QStringLiteral("Secure Digital");
  if (name.startsWith(QStringLiteral("nvme"))) return QStringLiteral("NVMe");
  if (devicePath.contains(QStringLiteral("/ata"))) return QStringLiteral("SATA");
  // This is the bus text only. A virtio disk (vda) has no virtual name, so its `isVirtual` stays
  // false.
  if (devicePath.contains(QStringLiteral("/virtio"))) return QStringLiteral("Virtual");
  return QStringLiteral("SCSI");
}

QString mediaNameOf(const QString& blockDirectory) {
  const QString device = blockDirectory + QStringLiteral("/device/");
  // simplified() drops the padding and the joining blank, so two empty values give an empty name
  // and the fallback below is reached.
  QString name = (readValue(device + QStringLiteral("vendor")) + u' ' + readValue(device + QStringLiteral("model")))
                     .simplified();
  if (name.isEmpty()) name = readValue(device + QStringLiteral("name")).simplified();  // SD and MMC cards
  return name;
}

// udev's ID_FS_LABEL_ENC: the label with unsafe bytes as \xNN.
QString decodeLabel(const QByteArray& encoded) { return unescape(encoded, "\\x", 2, 16); }

// Labels and types as udev recorded them: /run/udev/data/b<major>:<minor>.
// ID_FS_LABEL has white space replaced by "_"; the encoded form keeps it.
void readUdevData(const QString& root, BlockDevice& device) {
  const QByteArray data = readWholeFile(root + QStringLiteral("/run/udev/data/b") + device.devNumbers);
  // Set once the encoded label is read, so that label wins in either order: it overwrites a plain
  // one before it and blocks a plain one after it.
  bool exact = false;
  for (const QByteArray& line : data.split('\n')) {
    if (line.startsWith("E:ID_FS_LABEL_ENC=")) {
      device.label = decodeLabel(line.mid(18));
      exact = true;
    }
    // The "=" belongs to the prefix: without it this would also match the ID_FS_LABEL_ENC line.
    // The numbers given to mid() are the prefixes' lengths and must change with them.
    if (line.startsWith("E:ID_FS_LABEL=") && !exact) device.label = QString::fromUtf8(line.mid(14));
    if (line.startsWith("E:ID_FS_TYPE=")) device.fileSystem = QString::fromUtf8(line.mid(13));
    if (line.startsWith("E:ID_FS_UUID=")) device.fileSystemUuid = QString::fromUtf8(line.mid(13));
  }
}

// Fills in what disks and partitions have in common. `whole` keeps its default of true, so scan()
// must clear it for a partition.
BlockDevice describe(const QString& name, const QString& directory) {
  BlockDevice device;
  device.name = name;
  // sysfs counts in 512-byte units whatever the device's own sector size: 2048 means 1,048,576
  // bytes. Text that is no number gives 0.
  device.size = readValue(directory + QStringLiteral("/size")).toLongLong() * 512;
  device.devNumbers = readValue(directory + QStringLiteral("/dev"));
  device.slaves = folderEntries(directory + QStringLiteral("/slaves"));
  device.mapperName = readValue(directory + QStringLiteral("/dm/name"));
  device.backingFile = readValue(directory + QStringLiteral("/loop/backing_file"));
  return device;
}

}  // namespace

QList<Mount> parseMountInfo(const QByteArray& text) {
  QList<Mount> mounts;
  for (const QByteArray& line : text.split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype separator = fields.indexOf("-");
    // A varying number of optional fields stands before the "-", so what follows is found from
    // there. In "36 25 8:17 / /media/STICK rw - vfat /dev/sdb1 rw" the separator is field 6 of 10,
    // the type 7, the source 8, the options 9. Shorter lines, such as the empty one after the last
    // line feed, are skipped.
    if (fields.size() < 10 || separator < 6 || separator + 2 >= fields.size()) continue;
    mounts.append(Mount{QString::fromLatin1(fields[2]), unescapeMountField(fields[4]),
                        QString::fromUtf8(fields[separator + 1]), unescapeMountField(fields[separator + 2]),
                        separator + 3 < fields.size() ? unescapeMountField(fields[separator + 3]) : QString()});
  }
  return mounts;
}

QString BlockDevice::identifier() const {
  // With sequence 7, the whole disk is "disk7" and its second partition "disk7s2".
  return whole ? QStringLiteral("disk") + sequence
               : QStringLiteral("disk%1s%2").arg(sequence).arg(partitionNumber);
}

System System::scan(const QString& root) {
  System system;
  // Set before anything else is looked up: deviceOf(), called at the end of the scan, resolves
  // links under it.
  system.root = root;
  system.swaps = readWholeFile(root + QStringLiteral("/proc/swaps"));
  system.mounts = parseMountInfo(readWholeFile(root + QStringLiteral("/proc/self/mountinfo")));
  const QString sysBlock = root + QStringLiteral("/sys/block");
  QList<BlockDevice> disks;
  QList<BlockDevice> partitions;
  for (const QString& name : folderEntries(sysBlock)) {
    const QString directory = sysBlock + u'/' + name;
    BlockDevice disk = describe(name, directory);
    disk.sequence = readValue(directory + QStringLiteral("/diskseq"));
    if (disk.sequence.isEmpty()) continue;  // without a sequence number it can't be named
    disk.removable = readValue(directory + QStringLiteral("/removable")) == QStringLiteral("1");
    // A card's lock switch, a stick's write-protect, `losetup -r`: the kernel's read-only flag.
    disk.readOnly = readValue(directory + QStringLiteral("/ro")) == QStringLiteral("1");
    disk.isVirtual = isVirtualName(name);
    // /sys/block/NAME links into the device tree, whose path names the bus:
    // the link's own text says it ("../devices/pci…/usb2/…/block/sdb").
    QString devicePath = linkTarget(directory);
    if (devicePath.isEmpty()) devicePath = QFileInfo(directory).canonicalFilePath();
    disk.bus = busOf(name, devicePath);
    // An SD card is external; built-in eMMC storage, on the same bus, is not.
    const QString deviceType = readValue(directory + QStringLiteral("/device/type"));
    const bool removableCard = disk.bus == QStringLiteral("Secure Digital") && deviceType != QStringLiteral("MMC");
    // SCSI type 5 is a CD/DVD drive, which sysfs calls removable.
    disk.optical = name.startsWith(QStringLiteral("sr")) || deviceType == QStringLiteral("5");
    // Needs `bus`, `isVirtual` and `optical` settled above. A USB DVD drive is not external here,
    // in spite of its bus and its removable flag.
    disk.external = !disk.isVirtual && !disk.optical &&
                    (disk.bus == QStringLiteral("USB") || disk.bus == QStringLiteral("FireWire") || removableCard ||
                     disk.removable);
    disk.mediaName = mediaNameOf(directory);
    // A partition is named after its disk (sdb1, nvme0n1p1, loop3p1).
    for (const QString& child : folderEntries(directory, false, name)) {
      if (child == name) continue;
      const QString childDirectory = directory + u'/' + child;
      // Only a partition's folder has a `partition` file, which holds its number; other entries
      // that begin with the disk's name are passed over.
      if (!fileExists(childDirectory + QStringLiteral("/partition"))) continue;
      BlockDevice partition = describe(child, childDirectory);
      partition.whole = false;
      partition.parent = name;
      partition.partitionNumber = readValue(childDirectory + QStringLiteral("/partition")).toInt();
      // These facts belong to the disk and are copied from it, so they must be final by now.
      // `readOnly` is not copied: look at the parent disk for it.
      partition.sequence = disk.sequence;
      partition.removable = disk.removable;
      partition.isVirtual = disk.isVirtual;
      partition.external = disk.external;
      partition.optical = disk.optical;
      partition.bus = disk.bus;
      partition.mediaName = disk.mediaName;
      partitions.append(partition);
    }
    disks.append(disk);
  }
  // Compared as numbers, since as text "10" would come before "9".
  std::sort(disks.begin(), disks.end(), [](const BlockDevice& a, const BlockDevice& b) {
    return a.sequence.toLongLong() < b.sequence.toLongLong();
  });
  for (const BlockDevice& disk : disks) {
    system.devices.append(disk);
    QList<BlockDevice> own;
    // Matched by kernel name, which keeps each disk's partitions right behind it in `devices`.
    for (const BlockDevice& partition : partitions) {
      if (partition.parent == disk.name) own.append(partition);
    }
    std::sort(own.begin(), own.end(),
              [](const BlockDevice& a, const BlockDevice& b) { return a.partitionNumber < b.partitionNumber; });
    system.devices.append(own);
  }
  for (BlockDevice& device : system.devices) readUdevData(root, device);
  const QString btrfs = root + QStringLiteral("/sys/fs/btrfs");
  for (const QString& uuid : folderEntries(btrfs, true)) {
    const QStringList members = folderEntries(btrfs + u'/' + uuid + QStringLiteral("/devices"));
    // Entries without a list of devices, such as the `features` folder, are no file system and are
    // left out.
    if (!members.isEmpty()) system.btrfsMembers.append(members);
  }
  // Runs last, as deviceOf() searches the finished list. A device mounted in several places keeps
  // the last one in the table.
  for (const Mount& mount : system.mounts) {
    // deviceOf() gives a const pointer into `devices`; its distance from the start is the index of
    // the entry to change. That holds only while the list isn't altered in between.
    if (const BlockDevice* device = system.deviceOf(mount))
      system.devices[device - system.devices.constData()].mountPoint = mount.mountPoint;
  }
  return system;
}

// The pointer leads into `devices`, as with the other lookups: it is good only as long as this
// System lives and its list is unchanged. Null when no device has the name.
const BlockDevice* System::byName(const QString& name) const {
  for (const BlockDevice& device : devices) {
    if (device.name == name) return &device;
  }
  return nullptr;
}

const BlockDevice* System::byIdentifier(const QString& identifier) const {
  for (const BlockDevice& device : devices) {
    if (device.identifier() == identifier) return &device;
  }
  return nullptr;
}

QList<const BlockDevice*> System::partitionsOf(const BlockDevice& disk) const {
  QList<const BlockDevice*> found;
  for (const BlockDevice& device : devices) {
    // Given a partition instead of a disk, this finds nothing, as `parent` names whole disks.
    if (!device.whole && device.parent == disk.name) found.append(&device);
  }
  return found;
}

QList<const BlockDevice*> System::physicalStores(const BlockDevice& device) const {
  return physicalStores(device, 0);
}

QList<const BlockDevice*> System::physicalStores(const BlockDevice& device, int depth) const {
  // The end of the recursion: a device built on nothing is its own store. The depth limit stops a
  // loop among slaves, and the device reached there is returned as if it were physical.
  if (device.slaves.isEmpty() || depth > 16) return {&device};
  QList<const BlockDevice*> stores;
  for (const QString& slave : device.slaves) {
    // A slave that is a partition sits under its disk's folder, not /sys/block.
    const BlockDevice* under = byName(slave);
    // A slave the scan didn't list is left out, so the result can be empty.
    if (!under) continue;
    for (const BlockDevice* store : physicalStores(*under, depth + 1)) {
      // Two layers may rest on the same partition: with dm-1 on dm-0 and sdb2, and dm-0 on sdb2
      // too, sdb2 is listed once. Comparing pointers is enough, since each device is one entry of
      // `devices`.
      if (!stores.contains(store)) stores.append(store);
    }
  }
  return stores;
}

const BlockDevice* System::mountedAt(const QString& path) const {
  // The comparison is exact, so "/media/STICK/" must lose its last slash first.
  const QString wanted = QDir::cleanPath(path);
  // Later mounts come later in the table, so the search from the end meets the topmost first. Its
  // answer stands even when null: a tmpfs over a disk's mount point hides the disk.
  for (auto mount = mounts.crbegin(); mount != mounts.crend(); ++mount) {
    if (mount->mountPoint == wanted) return deviceOf(*mount);
  }
  return nullptr;
}

const BlockDevice* System::deviceOf(const Mount& mount) const {
  for (const BlockDevice& device : devices) {
    if (device.devNumbers == mount.devNumbers) return &device;
  }
  // Sources such as "tmpfs" or a FUSE server's own name stand for no device node.
  if (!mount.source.startsWith(QStringLiteral("/dev/"))) return nullptr;
  const QString mapper = QStringLiteral("/dev/mapper/");
  if (mount.source.startsWith(mapper)) {
    for (const BlockDevice& device : devices) {
      // Devices without a mapper name are passed over, so an empty rest of the path can't match
      // them.
      if (!device.mapperName.isEmpty() && device.mapperName == mount.source.mid(mapper.size())) return &device;
    }
  }
  // /dev/sdb1, or a link (/dev/mapper/…, /dev/disk/by-*/…) to the node; resolved inside `root`.
  QString name = QFileInfo(mount.source).fileName();
  const QFileInfo node(root + mount.source);
  // Only the target's last part is used: a by-uuid link to ../../sdb1 gives "sdb1". Without a
  // link, the source's own file name is looked up.
  if (node.isSymLink()) name = QFileInfo(node.symLinkTarget()).fileName();
  return byName(name);
}

}  // namespace quorvel::diskutil
