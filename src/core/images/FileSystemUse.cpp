// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/FileSystemUse.h"

#include "core/images/ExtUse.h"
#include "core/images/FatUse.h"
#include "core/images/PartitionTable.h"

#include <QFile>

namespace quorvel {

// Works out which bytes of a disk image have to be written, partition by partition.
// `fileSystemUse` asks the ext reader first and the FAT reader only where ext doesn't know the
// file system, then shifts the ranges they give to image offsets and joins them with everything
// outside the partitions. Partitions left in doubt are listed for the caller, and `toText` words
// the reason.
QString toText(UseDoubt doubt) {
  switch (doubt) {
    case UseDoubt::extNotClean: return QStringLiteral("its ext file system wasn't cleanly unmounted");
    case UseDoubt::extErrors: return QStringLiteral("its ext file system records errors");
    case UseDoubt::extJournal: return QStringLiteral("its ext file system has a journal to replay");
    case UseDoubt::extBitmaps: return QStringLiteral("its ext file system's bitmaps leave used blocks free");
    case UseDoubt::extUnreadable: return QStringLiteral("its ext file system can't be read through");
    case UseDoubt::fatNotClean: return QStringLiteral("its FAT file system wasn't cleanly unmounted");
    case UseDoubt::fatHardError: return QStringLiteral("its FAT file system records a disk error");
    case UseDoubt::fatFree: return QStringLiteral("its FAT leaves used clusters free");
    case UseDoubt::fatChains: return QStringLiteral("its FAT's chains disagree with its folders");
  }
  return {};
}

FileSystemUse fileSystemUse(const QString& path) {
  QFile image(path);
  // An empty result has no `used`, which tells the caller that nothing can be left out.
  if (!image.open(QIODevice::ReadOnly)) return {};
  const qint64 size = image.size();
  std::optional<ByteRanges> partitions = partitionsOf(image.read(partitionTableReach), size);
  if (!partitions) return {};
  // No table: a file system on its own.
  const bool table = !partitions->empty();
  if (!table) partitions = ByteRanges{{0, size}};

  FileSystemUse use;
  ByteRanges used;
  bool leftOut = false;
  qint64 covered = 0;
  int number = 0;
  for (const ByteRange& partition : *partitions) {
    ++number;
    // Keeps the gap before this partition: with the first one at 1048576, that is {0, 1048576},
    // the partition table included. This counts on partitions sorted by offset.
    addRange(used, {covered, partition.offset - covered});
    covered = partition.end();
    // Stays absent when neither reader gives ranges, whether through doubt or an unknown file
    // system; the whole partition is then added.
    std::optional<ByteRanges> inside;
    ExtUse ext = extUse(path, partition.offset, partition.length);
    if (auto* ranges = std::get_if<ByteRanges>(&ext)) inside = std::move(*ranges);
    if (const auto* doubt = std::get_if<UseDoubt>(&ext)) use.doubted.push_back({table ? number : 0, *doubt});
    if (std::holds_alternative<ExtUnknown>(ext)) {
      FatUse fat = fatUse(image, partition.offset, partition.length);
      if (auto* ranges = std::get_if<ByteRanges>(&fat)) inside = std::move(*ranges);
      if (const auto* doubt = std::get_if<UseDoubt>(&fat)) use.doubted.push_back({table ? number : 0, *doubt});
    }
    if (!inside) {
      addRange(used, partition);
      continue;
    }
    qint64 insideUsed = 0;
    for (const ByteRange& range : *inside) {
      // Ranges count from the partition's start. One reaching past its end is cut: {900, 200} in a
      // partition of 1000 bytes keeps 100.
      addRange(used, {partition.offset + range.offset, std::min(range.length, partition.length - range.offset)});
      insideUsed += range.length;
    }
    leftOut = leftOut || insideUsed < partition.length;
  }
  // The space after the last partition counts too; a GPT disk has its backup table there.
  addRange(used, {covered, size - covered});
  if (leftOut) use.used = std::move(used);
  return use;
}

}  // namespace quorvel
