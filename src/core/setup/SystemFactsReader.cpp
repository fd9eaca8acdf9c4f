// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/setup/SystemFactsReader.h"

#include "core/images/ExtFiles.h"
#include "core/images/FatFiles.h"
#include "core/images/LittleEndian.h"
#include "core/images/PartitionTable.h"

#include <QFile>

#include <memory>

namespace quorvel {

namespace {

// dpkg's status of a whole desktop runs to a few MiB.
constexpr qint64 statusLimit = 32 * 1024 * 1024;

// Fills the facts that come from the root file system. A file that can't be had leaves its fact
// absent or out of the map, and the rest is still read.
void readRoot(const ExtFiles& root, SystemFacts& facts) {
  facts.osRelease = root.file(QStringLiteral("/etc/os-release"));
  if (!facts.osRelease) facts.osRelease = root.file(QStringLiteral("/usr/lib/os-release"));
  facts.dpkgStatus = root.file(QStringLiteral("/var/lib/dpkg/status"), statusLimit);
  if (const auto main = root.file(QStringLiteral("/etc/cloud/cloud.cfg"))) facts.cloudConfigs.insert(QStringLiteral("cloud.cfg"), *main);
  // A missing folder counts as an empty one. The map sorts by name, whatever order the folder
  // lists them in.
  for (const QString& name : root.folder(QStringLiteral("/etc/cloud/cloud.cfg.d")).value_or(QStringList())) {
    if (!name.endsWith(QLatin1String(".cfg"))) continue;
    if (const auto text = root.file(QStringLiteral("/etc/cloud/cloud.cfg.d/") + name)) facts.cloudConfigs.insert(name, *text);
  }
  facts.hasFirstBootScript = root.exists(QStringLiteral("/usr/lib/raspberrypi-sys-mods/firstboot"));
}

}  // namespace

QString fatLabel(QByteArrayView bootSector) {
  if (bootSector.size() < 90 || littleEndian(bootSector, 510, 2) != 0xAA55) return {};
  // FAT32 keeps no FAT size in the old field; its label lies further in.
  const qsizetype at = littleEndian(bootSector, 22, 2) == 0 ? 71 : 43;
  // The label field is 11 bytes padded with blanks, hence the trimming: "bootfs" is stored with
  // five blanks after it.
  const QString label = QString::fromLatin1(bootSector.sliced(at, 11).toByteArray()).trimmed();
  return label == QLatin1String("NO NAME") ? QString() : label;
}

// Goes through the partitions once, taking boot facts from a FAT volume and the rest from an ext
// root, in whichever order they come. A failure returns what was gathered so far; without
// osRelease, setupMethodOf answers noRoot.
SystemFacts readSystemFacts(const QString& image) {
  SystemFacts facts;
  auto file = std::make_shared<QFile>(image);
  if (!file->open(QIODevice::ReadOnly)) return facts;
  const qint64 size = file->size();
  const std::optional<ByteRanges> partitions = partitionsOf(file->read(partitionTableReach), size);
  if (!partitions) return facts;
  for (const ByteRange& partition : *partitions) {
    if (!file->seek(partition.offset)) continue;
    // Read before FatFiles gets the shared file, so the label doesn't depend on where that leaves
    // the read position.
    const QByteArray start = file->read(2048);
    // A FAT volume with neither label nor cmdline.txt leaves this open, and the next FAT volume is
    // tried.
    if (facts.bootLabel.isEmpty() && !facts.bootHasCmdline) {
      if (const auto fat = FatFiles::open(file, partition.offset, partition.length)) {
        facts.bootLabel = fatLabel(start);
        facts.bootHasCmdline = fat->exists(QStringLiteral("cmdline.txt"));
        continue;
      }
    }
    // Only the first root found is read. Asking for os-release first keeps a plain ext data
    // partition from filling in any facts.
    if (!facts.osRelease) {
      if (const auto root = ExtFiles::open(image, partition.offset); root && (root->exists(QStringLiteral("/etc/os-release")) ||
                                                                             root->exists(QStringLiteral("/usr/lib/os-release"))))
        readRoot(*root, facts);
    }
  }
  return facts;
}

}  // namespace quorvel
