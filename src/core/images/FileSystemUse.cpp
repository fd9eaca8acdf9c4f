// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/FileSystemUse.h"

#include "core/images/ExtUse.h"
#include "core/images/FatUse.h"
#include "core/images/PartitionTable.h"

#include <QFile>

namespace quorvel {

// Walks the partitions in order and gathers what must be written, with `covered` at the end of the
// last one so that the gaps between them are added too. Each partition is offered to extUse, then
// to fatUse if it isn't known to be ext, and is added whole if neither can answer.
std::optional<ByteRanges> fileSystemUse(const QString& path) {
  QFile image(path);
  if (!image.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = image.size();
  std::optional<ByteRanges> partitions = partitionsOf(image.read(partitionTableReach), size);
  if (!partitions) return std::nullopt;
  // No table: a file system on its own.
  if (partitions->empty()) partitions = ByteRanges{{0, size}};

  ByteRanges used;
  bool leftOut = false;
  qint64 covered = 0;
  for (const ByteRange& partition : *partitions) {
    addRange(used, {covered, partition.offset - covered});
    covered = partition.end();
    std::optional<ByteRanges> inside;
    ExtUse ext = extUse(path, partition.offset, partition.length);
    if (auto* ranges = std::get_if<ByteRanges>(&ext)) inside = std::move(*ranges);
    else if (std::holds_alternative<ExtUnknown>(ext)) inside = fatUse(image, partition.offset, partition.length);
    if (!inside) {
      addRange(used, partition);
      continue;
    }
    qint64 insideUsed = 0;
    for (const ByteRange& range : *inside) {
      addRange(used, {partition.offset + range.offset, std::min(range.length, partition.length - range.offset)});
      insideUsed += range.length;
    }
    // A single partition with free space is enough to make the result worth giving.
    leftOut = leftOut || insideUsed < partition.length;
  }
  addRange(used, {covered, size - covered});
  if (!leftOut) return std::nullopt;
  return used;
}

}  // namespace quorvel
