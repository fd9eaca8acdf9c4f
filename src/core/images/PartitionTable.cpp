// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/PartitionTable.h"
#include "core/images/LittleEndian.h"

#include <limits>

namespace quorvel {

namespace {

// Reads partition tables from the first bytes of an image and turns them into byte ranges.
// `partitionsOf` looks for a GPT first and for an MBR only if there is none, passes each used
// entry through `add`, which holds it to the image's size, then sorts the ranges and rejects
// overlaps. One bad entry discards the whole result, while an image without a table gives an empty
// list.
bool allZero(QByteArrayView data, qint64 offset, qint64 count) {
  for (qint64 index = offset; index < offset + count && index < data.size(); ++index) {
    if (data[index] != 0) return false;
  }
  return true;
}

// A partition in sectors, checked against the image's size (a hostile
// table's numbers are anything).
bool add(ByteRanges& partitions, quint64 first, quint64 count, qint64 sector, qint64 imageSize) {
  if (count == 0) return true;
  const quint64 limit = static_cast<quint64>(imageSize / sector);
  // Written as a subtraction because `first + count` could wrap. In a 1 MiB image of 512-byte
  // sectors the limit is 2048: 48 sectors from 2000 fit, 49 don't.
  if (first > limit || count > limit - first) return false;
  partitions.push_back({static_cast<qint64>(first) * sector, static_cast<qint64>(count) * sector});
  return true;
}

}  // namespace

std::optional<ByteRanges> partitionsOf(QByteArrayView head, qint64 imageSize) {
  ByteRanges partitions;
  bool gpt = false;
  // The GPT header sits in the second sector, so its byte offset shows the sector size, which then
  // scales every number in the table.
  for (const qint64 sector : {qint64(512), qint64(4096)}) {
    if (head.size() < sector + 92 || head.sliced(sector, 8) != "EFI PART") continue;
    gpt = true;
    const quint64 entries = littleEndian(head, sector + 72, 8);
    const quint64 count = std::min<quint64>(littleEndian(head, sector + 80, 4), 128);
    const qint64 entrySize = static_cast<qint64>(littleEndian(head, sector + 84, 4));
    // Bounding `entries` by the head's length also keeps the multiplication below from
    // overflowing.
    if (entrySize < 128 || entrySize > 4096 || entries > static_cast<quint64>(head.size() / sector)) return std::nullopt;
    const qint64 table = static_cast<qint64>(entries) * sector;
    if (table + static_cast<qint64>(count) * entrySize > head.size()) return std::nullopt;
    for (quint64 index = 0; index < count; ++index) {
      const qint64 entry = table + static_cast<qint64>(index) * entrySize;
      // An all-zero type marks an unused entry, which may stand between used ones.
      if (allZero(head, entry, 16)) continue;
      const quint64 first = littleEndian(head, entry + 32, 8);
      const quint64 last = littleEndian(head, entry + 40, 8);
      if (last < first) return std::nullopt;
      // `last` is inclusive: 2048 to 4095 is 2048 sectors.
      if (!add(partitions, first, last - first + 1, sector, imageSize)) return std::nullopt;
    }
    break;
  }
  if (!gpt && littleEndian(head, 510, 2) == 0xAA55) {
    // All four status bytes are checked before any slot is added, so a boot sector never yields
    // half a table.
    for (int slot = 0; slot < 4; ++slot) {
      const qint64 entry = 446 + slot * 16;
      const quint64 status = littleEndian(head, entry, 1);
      // Not a partition table: a file system's boot sector says the same 0xAA55.
      if (status != 0x00 && status != 0x80) return ByteRanges{};
    }
    for (int slot = 0; slot < 4; ++slot) {
      const qint64 entry = 446 + slot * 16;
      const quint64 type = littleEndian(head, entry + 4, 1);
      if (type == 0 || type == 0x05 || type == 0x0F || type == 0x85 || type == 0xEE) continue;
      if (!add(partitions, littleEndian(head, entry + 8, 4), littleEndian(head, entry + 12, 4), 512, imageSize)) return std::nullopt;
    }
  }
  // Once sorted by offset, an overlap anywhere shows up between neighbours.
  std::sort(partitions.begin(), partitions.end(), [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  for (std::size_t index = 1; index < partitions.size(); ++index) {
    if (partitions[index].offset < partitions[index - 1].end()) return std::nullopt;
  }
  return partitions;
}

}  // namespace quorvel
