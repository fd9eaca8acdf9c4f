// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/FatUse.h"
#include "core/images/FatGeometry.h"
#include "core/images/LittleEndian.h"

namespace quorvel {

std::optional<ByteRanges> fatUse(QFile& image, qint64 offset, qint64 size) {
  if (!image.seek(offset)) return std::nullopt;
  const QByteArray boot = image.read(512);
  const std::optional<FatGeometry> geometry = fatGeometry(boot, size);
  if (!geometry || geometry->fats > 4) return std::nullopt;
  const qint64 sectorSize = geometry->sectorSize;
  const qint64 perCluster = geometry->perCluster;
  const qint64 reserved = geometry->reserved;
  const qint64 fatSize = geometry->fatSize;
  const qint64 firstData = geometry->firstData;
  const qint64 clusters = geometry->clusters;
  const int entryBits = geometry->entryBits;

  if (!image.seek(offset + reserved * sectorSize)) return std::nullopt;
  const QByteArray fat = image.read(fatSize * sectorSize);
  if (fat.size() != fatSize * sectorSize) return std::nullopt;
  const qint64 clusterBytes = perCluster * sectorSize;
  ByteRanges used;
  addRange(used, {0, firstData * sectorSize});
  for (qint64 cluster = 2; cluster < clusters + 2; ++cluster) {
    quint64 entry = 0;
    if (entryBits == 12) {
      const quint64 pair = littleEndian(fat, cluster * 3 / 2, 2);
      entry = cluster % 2 ? pair >> 4 : pair & 0xFFF;
    } else if (entryBits == 16) {
      entry = littleEndian(fat, cluster * 2, 2);
    } else {
      entry = littleEndian(fat, cluster * 4, 4) & 0x0FFFFFFF;
    }
    if (entry != 0) addRange(used, {(firstData + (cluster - 2) * perCluster) * sectorSize, clusterBytes});
  }
  const qint64 dataEnd = (firstData + clusters * perCluster) * sectorSize;
  addRange(used, {dataEnd, size - dataEnd});
  return used;
}

}  // namespace quorvel
