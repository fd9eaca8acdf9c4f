// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/disks/Disks.h"

#include "core/disks/PropertyList.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"
#include "platform/MountTable.h"
#include "platform/SystemMounts.h"

#include <QHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <optional>
#include <thread>
#include <vector>

namespace quorvel::Disks {

namespace {

using PropertyList::dictionaries;
using PropertyList::text;

// Which APFS volume names live on each physical store (partition identifier),
// so an APFS-formatted stick still shows its volume names.
QHash<QString, QStringList> containerVolumeMap() {
  QHash<QString, QStringList> map;
  const auto allDisks = plist({QStringLiteral("list"), QStringLiteral("-plist")});
  if (!allDisks) return map;
  for (const QVariantMap& entry : dictionaries(*allDisks, QStringLiteral("AllDisksAndPartitions"))) {
    QStringList names;
    for (const QVariantMap& volume : dictionaries(entry, QStringLiteral("APFSVolumes"))) {
      if (const auto name = text(volume, QStringLiteral("VolumeName"))) names.append(*name);
    }
    for (const QVariantMap& store : dictionaries(entry, QStringLiteral("APFSPhysicalStores"))) {
      if (const auto identifier = text(store, QStringLiteral("DeviceIdentifier")))
        map[*identifier].append(names);
    }
  }
  return map;
}

QString displayName(const QVariantMap& info, const QString& identifier) {
  QString name = text(info, QStringLiteral("MediaName"))
                     .value_or(text(info, QStringLiteral("IORegistryEntryName")).value_or(identifier));
  name.remove(QStringLiteral(" Media"));
  // The platform's white space: every Unicode space (U+00A0 too) and the
  // tab; line breaks stay, as the disk tool never sends them.
  qsizetype start = 0;
  qsizetype end = name.size();
  const auto isBlank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
  while (start < end && isBlank(name[start])) ++start;
  while (end > start && isBlank(name[end - 1])) --end;
  name = name.mid(start, end - start);
  return name.isEmpty() ? identifier : name;
}

QStringList volumeNames(const QVariantMap& candidate, const QHash<QString, QStringList>& containers) {
  QStringList volumes;
  for (const QVariantMap& partition : dictionaries(candidate, QStringLiteral("Partitions"))) {
    const auto name = text(partition, QStringLiteral("VolumeName"));
    if (name && !name->isEmpty() && *name != QStringLiteral("EFI")) volumes.append(*name);
    if (const auto identifier = text(partition, QStringLiteral("DeviceIdentifier")))
      volumes.append(containers.value(*identifier));
  }
  return volumes;
}

// Tests 4 to 8 and the record, for a candidate that passed tests 1 to 3.
std::optional<UsbDisk> describe(const QVariantMap& candidate, const QString& identifier,
                                const QHash<QString, QStringList>& containers) {
  const auto info = plist({QStringLiteral("info"), QStringLiteral("-plist"), identifier});
  if (!info) return std::nullopt;
  if (PropertyList::boolean(*info, QStringLiteral("Internal")) != false) return std::nullopt;
  if (PropertyList::boolean(*info, QStringLiteral("WholeDisk")) != true) return std::nullopt;
  // A value of another type than text counts as missing, which passes.
  const auto kind = text(*info, QStringLiteral("VirtualOrPhysical"));
  if (kind && *kind != QStringLiteral("Physical")) return std::nullopt;
  const auto size = reportedSize(*info);
  if (!size || *size <= 0) return std::nullopt;
  return UsbDisk{
      .id = identifier,
      .name = displayName(*info, identifier),
      .size = *size,
      .volumes = volumeNames(candidate, containers),
      .bus = text(*info, QStringLiteral("BusProtocol")).value_or(QString()),
  };
}

}  // namespace

std::optional<qint64> reportedSize(const QVariantMap& info) {
  const auto total = info.constFind(QStringLiteral("TotalSize"));
  if (total != info.constEnd()) return PropertyList::number(*total);
  const auto size = info.constFind(QStringLiteral("Size"));
  if (size != info.constEnd()) return PropertyList::number(*size);
  return std::nullopt;
}

std::optional<QVariantMap> plist(const QStringList& arguments) {
  const ToolOutput output = runTool(platform::locations().diskTool, arguments);
  if (output.code != 0) return std::nullopt;
  return PropertyList::parseDictionary(output.data);
}

bool isWholeDiskIdentifier(const QString& identifier) {
  // Anchored at both ends: "$" alone would pass "disk4\n".
  static const QRegularExpression wholeDisk(QRegularExpression::anchoredPattern(QStringLiteral("disk[0-9]+")));
  return wholeDisk.match(identifier).hasMatch();
}

namespace {

// A path's whole disk, and those under its APFS container (Linux: the
// physical stores under its volume).
void addWholeDisks(QSet<QString>& disks, const std::optional<QVariantMap>& info) {
  if (!info) return;
  if (const auto parent = text(*info, QStringLiteral("ParentWholeDisk"))) disks.insert(*parent);
  for (const QVariantMap& store : dictionaries(*info, QStringLiteral("APFSPhysicalStores"))) {
    const auto storeIdentifier = text(store, QStringLiteral("APFSPhysicalStore"));
    if (!storeIdentifier) continue;
    // A store on a whole disk (Linux: a file system straight on a disk)
    // is its own whole disk: no run needed to learn it.
    if (isWholeDiskIdentifier(*storeIdentifier)) {
      disks.insert(*storeIdentifier);
      continue;
    }
    const auto storeInfo = plist({QStringLiteral("info"), QStringLiteral("-plist"), *storeIdentifier});
    if (!storeInfo) continue;
    if (const auto parent = text(*storeInfo, QStringLiteral("ParentWholeDisk"))) disks.insert(*parent);
  }
}

}  // namespace

QSet<QString> disksHolding(const QString& path) {
  const QString file = QFileInfo(path).canonicalFilePath();
  if (file.isEmpty()) return {};
  // The disk tool is asked about volumes: the mount point the file is under.
  const QString volume = QStorageInfo(file).rootPath();
  if (volume.isEmpty()) return {};
  QSet<QString> disks;
  addWholeDisks(disks, plist({QStringLiteral("info"), QStringLiteral("-plist"), volume}));
  return disks;
}

QSet<QString> systemDisks(Runs runs) {
  QSet<QString> disks;
  const auto take = [&disks](const std::optional<QVariantMap>& info) { addWholeDisks(disks, info); };
  const platform::Locations locations = platform::locations();
  QStringList paths = locations.systemMountPoints;
  // Only where something is mounted: any other path is on the mount above
  // it, which is "/" or another path asked here (or holds no disk). A run
  // of the disk tool costs tens of milliseconds, and Linux lists fourteen.
  if (!locations.mountTable.isEmpty()) {
    if (const auto mounted = platform::mountPoints(locations.mountTable))
      paths.removeIf([&mounted](const QString& path) {
        // A device node (active swap) is asked as itself.
        return path != QStringLiteral("/") && !path.startsWith(QStringLiteral("/dev/")) && !mounted->contains(path);
      });
  }
  for (const std::string& swap : platform::activeSwap()) paths.append(QString::fromStdString(swap));
  const auto ask = [](const QString& path) { return plist({QStringLiteral("info"), QStringLiteral("-plist"), path}); };
  if (runs == Runs::inTurn) {
    for (const QString& path : paths) take(ask(path));
    return disks;
  }
  std::vector<std::optional<QVariantMap>> answers(static_cast<size_t>(paths.size()));
  {
    std::vector<std::jthread> asking;
    // Read-only from here: a non-const QList index would detach it under the other threads.
    const QStringList& asked = paths;
    for (qsizetype index = 0; index < asked.size(); ++index)
      asking.emplace_back([&answers, &asked, &ask, index] { answers[static_cast<size_t>(index)] = ask(asked[index]); });
  }
  for (const std::optional<QVariantMap>& info : answers) take(info);
  return disks;
}

QList<UsbDisk> list(Runs runs) {
  std::optional<QVariantMap> external;
  QSet<QString> system;
  QHash<QString, QStringList> containers;
  const auto askExternal = [&external] {
    external = plist({QStringLiteral("list"), QStringLiteral("-plist"), QStringLiteral("external"), QStringLiteral("physical")});
  };
  if (runs == Runs::inTurn) {
    askExternal();
    if (!external) return {};
    system = systemDisks();
    containers = containerVolumeMap();
  } else {
    const std::jthread askingExternal(askExternal);
    const std::jthread askingContainers([&containers] { containers = containerVolumeMap(); });
    system = systemDisks(Runs::atOnce);
  }
  if (!external) return {};
  const QList<QVariantMap> candidates = dictionaries(*external, QStringLiteral("AllDisksAndPartitions"));

  QList<std::pair<QVariantMap, QString>> asked;
  QSet<QString> seen;  // an identifier the answer repeats is one disk
  for (const QVariantMap& candidate : candidates) {
    const auto identifier = text(candidate, QStringLiteral("DeviceIdentifier"));
    if (!identifier || *identifier == QStringLiteral("disk0") || system.contains(*identifier)) continue;
    if (seen.contains(*identifier)) continue;
    seen.insert(*identifier);
    asked.append({candidate, *identifier});
  }
  std::vector<std::optional<UsbDisk>> described(static_cast<size_t>(asked.size()));
  const auto describeOne = [&described, &asked, &containers](qsizetype index) {
    described[static_cast<size_t>(index)] = describe(asked.at(index).first, asked.at(index).second, containers);
  };
  if (runs == Runs::inTurn) {
    for (qsizetype index = 0; index < asked.size(); ++index) describeOne(index);
  } else {
    std::vector<std::jthread> describing;
    for (qsizetype index = 0; index < asked.size(); ++index) describing.emplace_back(describeOne, index);
  }
  QList<UsbDisk> disks;
  for (std::optional<UsbDisk>& disk : described) {
    if (disk) disks.append(std::move(*disk));
  }
  return disks;
}

}  // namespace quorvel::Disks
