// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/FatGeometry.h"
#include "core/images/LittleEndian.h"

namespace quorvel {

namespace {

// Decodes a FAT boot sector into sizes and positions, or gives nothing where its fields contradict
// each other or the volume's size. The raw fields are checked first, because the divisions and
// layout sums after them need sizes that aren't zero. Each later value then builds on the one
// before: root folder, first data sector, cluster count, entry width.
bool isPowerOfTwo(quint64 value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

std::optional<FatGeometry> fatGeometry(QByteArrayView boot, qint64 size) {
  if (boot.size() < 512 || littleEndian(boot, 510, 2) != 0xAA55) return std::nullopt;
  FatGeometry geometry;
  geometry.sectorSize = static_cast<qint64>(littleEndian(boot, 11, 2));
  geometry.perCluster = static_cast<qint64>(littleEndian(boot, 13, 1));
  geometry.reserved = static_cast<qint64>(littleEndian(boot, 14, 2));
  geometry.fats = static_cast<qint64>(littleEndian(boot, 16, 1));
  geometry.rootEntries = static_cast<qint64>(littleEndian(boot, 17, 2));
  const quint64 sectors16 = littleEndian(boot, 19, 2);
  geometry.sectors = static_cast<qint64>(sectors16 ? sectors16 : littleEndian(boot, 32, 4));
  const quint64 fatSize16 = littleEndian(boot, 22, 2);
  geometry.fatSize = static_cast<qint64>(fatSize16 ? fatSize16 : littleEndian(boot, 36, 4));
  const qint64 sectorSize = geometry.sectorSize;
  if (sectorSize < 512 || sectorSize > 4096 || !isPowerOfTwo(sectorSize) || !isPowerOfTwo(geometry.perCluster) ||
      geometry.reserved == 0 || geometry.fats == 0 || geometry.fatSize == 0 || geometry.sectors == 0 ||
      geometry.sectors * sectorSize > size)
    return std::nullopt;
  geometry.rootStart = geometry.reserved + geometry.fats * geometry.fatSize;
  // Rounded up to whole sectors: 512 entries of 32 bytes fill 32 sectors of 512 bytes, and no
  // entries give 0.
  geometry.rootSectors = (geometry.rootEntries * 32 + sectorSize - 1) / sectorSize;
  geometry.firstData = geometry.rootStart + geometry.rootSectors;
  if (geometry.firstData >= geometry.sectors) return std::nullopt;
  geometry.clusters = (geometry.sectors - geometry.firstData) / geometry.perCluster;
  geometry.entryBits = geometry.clusters < 4085 ? 12 : geometry.clusters < 65525 ? 16 : 32;
  if (geometry.entryBits == 32 && (fatSize16 != 0 || geometry.rootEntries != 0)) return std::nullopt;
  // Cluster numbers start at 2, so the FAT needs two entries more than there are clusters. With
  // 4084 clusters, 4086 entries of 12 bits take 6129 bytes, which 12 sectors of 512 bytes can hold
  // and 11 can't.
  if ((geometry.clusters + 2) * geometry.entryBits / 8 > geometry.fatSize * sectorSize) return std::nullopt;
  geometry.rootCluster = geometry.entryBits == 32 ? littleEndian(boot, 44, 4) : 0;
  const qint64 extended = geometry.entryBits == 32 ? 64 : 36;  // the extended boot record
  geometry.bootDirty = littleEndian(boot, extended + 2, 1) == 0x29 && (littleEndian(boot, extended + 1, 1) & 1);
  return geometry;
}

}  // namespace quorvel
