// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiskAnswers.h"

#include <QDir>
#include <QVariantList>

#include <algorithm>

#include <plist/plist.h>

#include <cstdlib>

namespace quorvel::diskutil {

namespace {

// Having partitions is what decides. A partition or an unpartitioned disk answers with its file
// system type, which is empty when none is known.
QString content(const System& system, const BlockDevice& device) {
  if (device.whole && !system.partitionsOf(device).isEmpty()) return QStringLiteral("FDisk_partition_scheme");
  return device.fileSystem;
}

// An empty label or mount point leaves its key out, so a reader tests for the key. deviceInfo
// differs: it keeps both keys with empty text.
QVariantMap partitionEntry(const System& system, const BlockDevice& partition) {
  QVariantMap entry{{QStringLiteral("DeviceIdentifier"), partition.identifier()},
                    {QStringLiteral("Size"), partition.size},
                    {QStringLiteral("Content"), content(system, partition)}};
  if (!partition.label.isEmpty()) entry.insert(QStringLiteral("VolumeName"), partition.label);
  if (!partition.mountPoint.isEmpty()) entry.insert(QStringLiteral("MountPoint"), partition.mountPoint);
  return entry;
}

QStringList identifiers(const QList<const BlockDevice*>& devices) {
  QStringList result;
  for (const BlockDevice* device : devices) result.append(device->identifier());
  return result;
}

// A dm or md device stands where macOS has an APFS container: its volume
// lives on the physical stores below it.
void addContainerKeys(const System& system, const BlockDevice& device, QVariantMap& entry) {
  // An ordinary disk or partition has nothing below it and keeps its entry unchanged.
  if (device.slaves.isEmpty()) return;
  QVariantList stores;
  for (const QString& store : identifiers(system.physicalStores(device)))
    stores.append(QVariantMap{{QStringLiteral("DeviceIdentifier"), store}});
  // The stacked device plays both parts, container and volume, so the volume carries the same
  // identifier as the entry around it.
  QVariantMap volume{{QStringLiteral("DeviceIdentifier"), device.identifier()}};
  if (!device.label.isEmpty()) volume.insert(QStringLiteral("VolumeName"), device.label);
  if (!device.mountPoint.isEmpty()) volume.insert(QStringLiteral("MountPoint"), device.mountPoint);
  entry.insert(QStringLiteral("APFSPhysicalStores"), stores);
  entry.insert(QStringLiteral("APFSVolumes"), QVariantList{volume});
  entry.insert(QStringLiteral("Partitions"), QVariantList{});
}

QVariantMap deviceInfo(const System& system, const BlockDevice& device) {
  // Null when the parent isn't among the scanned devices. The device then counts as its own parent
  // disk and its own read-only flag decides WritableMedia; otherwise the whole disk's flag does,
  // for partitions too.
  const BlockDevice* disk = device.whole ? &device : system.byName(device.parent);
  QVariantMap info{
      {QStringLiteral("DeviceIdentifier"), device.identifier()},
      {QStringLiteral("DeviceNode"), device.devicePath()},
      {QStringLiteral("WholeDisk"), device.whole},
      {QStringLiteral("ParentWholeDisk"), disk ? disk->identifier() : device.identifier()},
      {QStringLiteral("Internal"), !device.external},
      {QStringLiteral("VirtualOrPhysical"), device.isVirtual ? QStringLiteral("Virtual") : QStringLiteral("Physical")},
      {QStringLiteral("TotalSize"), device.size},
      {QStringLiteral("Size"), device.size},
      {QStringLiteral("DeviceBlockSize"), qint64{512}},
      {QStringLiteral("BusProtocol"), device.bus},
      {QStringLiteral("MediaName"), device.mediaName},
      {QStringLiteral("IORegistryEntryName"), device.mediaName},
      {QStringLiteral("Removable"), device.removable},
      {QStringLiteral("RemovableMediaOrExternalDevice"), device.external},
      {QStringLiteral("Ejectable"), device.external},
      {QStringLiteral("Content"), content(system, device)},
      {QStringLiteral("MountPoint"), device.mountPoint},
      {QStringLiteral("VolumeName"), device.label},
      {QStringLiteral("WritableMedia"), !(disk ? disk->readOnly : device.readOnly)},
  };
  // Built on other devices (LVM, LUKS, RAID): name the physical stores, so the
  // system's disks are found through any stack.
  if (device.whole) {
    QVariantList stores;
    // A disk with no slaves gets an empty list without asking physicalStores, so the key stays
    // absent for it. The inner key is APFSPhysicalStore here, while addContainerKeys uses
    // DeviceIdentifier for the same stores; readers of the two answers depend on that difference.
    for (const QString& store : identifiers(device.slaves.isEmpty() ? QList<const BlockDevice*>{} : system.physicalStores(device)))
      stores.append(QVariantMap{{QStringLiteral("APFSPhysicalStore"), store}});
    if (!stores.isEmpty()) info.insert(QStringLiteral("APFSPhysicalStores"), stores);
  }
  return info;
}

// Converts recursively. The caller owns the returned node, but a child placed in a dictionary or
// array belongs to that parent, so freeing the root frees the whole tree.
plist_t toPlist(const QVariant& value) {
  // The stored type picks the plist type, and a type without a case ends up as a string. A
  // QStringList would not become an array, which is why the answers build their lists as
  // QVariantList.
  switch (value.typeId()) {
    case QMetaType::QVariantMap: {
      plist_t dictionary = plist_new_dict();
      // toMap returns a new map on each call, so it is kept in a variable to give both iterators
      // the same map. Keys come out sorted, which keeps the output order stable.
      const QVariantMap map = value.toMap();
      for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        plist_dict_set_item(dictionary, it.key().toUtf8().constData(), toPlist(it.value()));
      return dictionary;
    }
    case QMetaType::QVariantList: {
      plist_t array = plist_new_array();
      for (const QVariant& item : value.toList()) plist_array_append_item(array, toPlist(item));
      return array;
    }
    case QMetaType::Bool:
      return plist_new_bool(value.toBool());
    case QMetaType::LongLong:
    case QMetaType::Int:
      // The value is written unsigned, so it has to be zero or more: -1 would become
      // 18446744073709551615.
      return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    default:
      return plist_new_string(value.toString().toUtf8().constData());
  }
}

}  // namespace

QVariantMap listAnswer(const System& system, bool externalPhysicalOnly) {
  QVariantList allDisks, entries, wholeDisks, volumes;
  for (const BlockDevice& disk : system.devices) {
    // Partitions are skipped here because they are listed inside their disk's entry. With the flag
    // set, a disk must be both external and not virtual to be kept.
    if (!disk.whole || (externalPhysicalOnly && (!disk.external || disk.isVirtual))) continue;
    allDisks.append(disk.identifier());
    wholeDisks.append(disk.identifier());
    QVariantMap entry{{QStringLiteral("DeviceIdentifier"), disk.identifier()},
                      {QStringLiteral("Size"), disk.size},
                      {QStringLiteral("Content"), content(system, disk)},
                      {QStringLiteral("OSInternal"), false}};
    const QList<const BlockDevice*> partitions = system.partitionsOf(disk);
    if (!partitions.isEmpty()) {
      QVariantList partitionEntries;
      for (const BlockDevice* partition : partitions) {
        // Each disk is followed directly by its partitions: disk4, disk4s1, disk4s2 in AllDisks,
        // but only disk4 in WholeDisks.
        allDisks.append(partition->identifier());
        partitionEntries.append(partitionEntry(system, *partition));
        // VolumesFromDisks holds labels, so a partition without one is missing there, though it
        // still has its entry under Partitions.
        if (!partition->label.isEmpty()) volumes.append(partition->label);
      }
      entry.insert(QStringLiteral("Partitions"), partitionEntries);
    } else {
      // A disk without a partition table carries its volume itself.
      if (!disk.label.isEmpty()) {
        entry.insert(QStringLiteral("VolumeName"), disk.label);
        volumes.append(disk.label);
      }
      if (!disk.mountPoint.isEmpty()) entry.insert(QStringLiteral("MountPoint"), disk.mountPoint);
    }
    if (!externalPhysicalOnly) addContainerKeys(system, disk, entry);
    // The list takes a copy of the entry, so every key has to be in place before this line.
    entries.append(entry);
  }
  return {{QStringLiteral("AllDisks"), allDisks},
          {QStringLiteral("AllDisksAndPartitions"), entries},
          {QStringLiteral("VolumesFromDisks"), volumes},
          {QStringLiteral("WholeDisks"), wholeDisks}};
}

std::optional<QVariantMap> infoAnswer(const System& system, const QString& target) {
  if (target.startsWith(u'/')) {
    // A mount point or a device node: the device there, and the physical
    // stores it rests on (through LUKS, LVM, RAID, loop devices over files,
    // overlays), as macOS names an APFS volume's.
    const QString path = QDir::cleanPath(target);
    // The path must be exactly a mount point or a device node. A folder inside a mount, such as
    // /media/STICK/docs, finds nothing instead of being answered with the mount around it.
    // cleanPath has already dropped a trailing slash, so /media/STICK/ matches /media/STICK.
    const bool known = std::any_of(system.mounts.begin(), system.mounts.end(),
                                   [&](const Mount& mount) { return mount.mountPoint == path; }) ||
                       std::any_of(system.devices.begin(), system.devices.end(),
                                   [&](const BlockDevice& device) { return device.devicePath() == path; });
    if (!known) return std::nullopt;
    const QList<const BlockDevice*> stores = system.storesUnder(path);
    const BlockDevice* device = system.mountedAt(path);
    // A mount such as an overlay may have no block device of its own; the first store beneath it
    // then describes it.
    if (!device && !stores.isEmpty()) device = stores.first();
    if (!device) return std::nullopt;
    QVariantMap info = deviceInfo(system, *device);
    QVariantList storeEntries;
    for (const QString& store : identifiers(stores))
      storeEntries.append(QVariantMap{{QStringLiteral("APFSPhysicalStore"), store}});
    // Replaces any list deviceInfo made with the stores found for this path. It also adds the key
    // for a partition, where deviceInfo sets none.
    if (!storeEntries.isEmpty()) info.insert(QStringLiteral("APFSPhysicalStores"), storeEntries);
    return info;
  }
  // An identifier gets just what deviceInfo gives, without the search through the stores under a
  // path.
  const BlockDevice* device = system.byIdentifier(target);
  if (!device) return std::nullopt;
  return deviceInfo(system, *device);
}

QByteArray toXmlPlist(const QVariantMap& dictionary) {
  plist_t root = toPlist(dictionary);
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  // The bytes are copied before the C buffer is released. If libplist leaves the pointer null and
  // the length 0, the result is an empty array and the free does nothing.
  QByteArray bytes(xml, static_cast<qsizetype>(length));
  std::free(xml);
  plist_free(root);
  return bytes;
}

}  // namespace quorvel::diskutil
