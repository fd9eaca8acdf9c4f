// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/FatUse.h"
#include "core/images/LittleEndian.h"

namespace quorvel {

namespace {

// Reads a FAT boot sector, works out the layout and the width of FAT entries from it, then walks
// the first FAT and adds a byte range for each cluster whose entry isn't zero. Sector and cluster
// sizes are checked before anything is divided by them, and fields that contradict each other give
// an absent result instead of a guess. Both seeks move the position of the caller's file.
bool isPowerOfTwo(quint64 value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

std::optional<ByteRanges> fatUse(QFile& image, qint64 offset, qint64 size) {
  if (!image.seek(offset)) return std::nullopt;
  const QByteArray boot = image.read(512);
  if (boot.size() < 512 || littleEndian(boot, 510, 2) != 0xAA55) return std::nullopt;
  const qint64 sectorSize = static_cast<qint64>(littleEndian(boot, 11, 2));
  const qint64 perCluster = static_cast<qint64>(littleEndian(boot, 13, 1));
  const qint64 reserved = static_cast<qint64>(littleEndian(boot, 14, 2));
  const qint64 fats = static_cast<qint64>(littleEndian(boot, 16, 1));
  const qint64 rootEntries = static_cast<qint64>(littleEndian(boot, 17, 2));
  const qint64 sectors = static_cast<qint64>(littleEndian(boot, 19, 2) ? littleEndian(boot, 19, 2) : littleEndian(boot, 32, 4));
  const qint64 fatSize = static_cast<qint64>(littleEndian(boot, 22, 2) ? littleEndian(boot, 22, 2) : littleEndian(boot, 36, 4));
  if (sectorSize < 512 || sectorSize > 4096 || !isPowerOfTwo(sectorSize) || !isPowerOfTwo(perCluster) || reserved == 0 ||
      fats == 0 || fats > 4 || fatSize == 0 || sectors == 0 || sectors * sectorSize > size)
    return std::nullopt;
  const qint64 rootSectors = (rootEntries * 32 + sectorSize - 1) / sectorSize;
  const qint64 firstData = reserved + fats * fatSize + rootSectors;
  if (firstData >= sectors) return std::nullopt;
  const qint64 clusters = (sectors - firstData) / perCluster;
  // The cluster count alone decides the type: 4084 clusters are FAT12, 4085 are FAT16 and 65525
  // are FAT32.
  const int entryBits = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
  // FAT32 keeps its FAT size in the 32-bit field and its root folder in ordinary clusters, so
  // either older field being set contradicts the count.
  if (entryBits == 32 && (littleEndian(boot, 22, 2) != 0 || rootEntries != 0)) return std::nullopt;
  // Clusters are numbered from 2, so the FAT has two more entries than there are clusters.
  if ((clusters + 2) * entryBits / 8 > fatSize * sectorSize) return std::nullopt;

  if (!image.seek(offset + reserved * sectorSize)) return std::nullopt;
  const QByteArray fat = image.read(fatSize * sectorSize);
  if (fat.size() != fatSize * sectorSize) return std::nullopt;
  const qint64 clusterBytes = perCluster * sectorSize;
  ByteRanges used;
  addRange(used, {0, firstData * sectorSize});
  for (qint64 cluster = 2; cluster < clusters + 2; ++cluster) {
    quint64 entry = 0;
    if (entryBits == 12) {
      // Two 12-bit entries share three bytes. Cluster 4 starts at byte 6 and takes the low 12
      // bits; cluster 5 starts at byte 7 and takes the high 12.
      const quint64 pair = littleEndian(fat, cluster * 3 / 2, 2);
      entry = cluster % 2 ? pair >> 4 : pair & 0xFFF;
    } else if (entryBits == 16) {
      entry = littleEndian(fat, cluster * 2, 2);
    } else {
      // The top four bits of a FAT32 entry are reserved and don't count towards its value.
      entry = littleEndian(fat, cluster * 4, 4) & 0x0FFFFFFF;
    }
    // Bad clusters and ends of chains aren't zero either, so they count as used.
    if (entry != 0) addRange(used, {(firstData + (cluster - 2) * perCluster) * sectorSize, clusterBytes});
  }
  const qint64 dataEnd = (firstData + clusters * perCluster) * sectorSize;
  addRange(used, {dataEnd, size - dataEnd});
  return used;
}

}  // namespace quorvel
