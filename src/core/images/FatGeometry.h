// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include <optional>

namespace quorvel {

// Where a FAT12/16/32 volume keeps its parts, as its boot sector says, in
// sectors from its start.
struct FatGeometry {
  qint64 sectorSize = 0;  // bytes
  qint64 perCluster = 0;  // sectors
  qint64 reserved = 0;    // sectors before the first FAT
  qint64 fats = 0;
  qint64 fatSize = 0;      // sectors of one FAT
  qint64 rootEntries = 0;  // of the fixed root folder; 0 on FAT32
  qint64 sectors = 0;
  qint64 firstData = 0;  // the first sector of cluster 2
  qint64 clusters = 0;
  int entryBits = 0;  // 12, 16 or 32, from the cluster count alone
  qint64 rootStart = 0;     // FAT12/16's fixed root folder
  qint64 rootSectors = 0;
  quint64 rootCluster = 0;  // FAT32's root folder
  bool bootDirty = false;   // the state byte Linux marks while mounted

  qint64 clusterBytes() const { return perCluster * sectorSize; }
  // Where cluster `cluster` (2 or more) begins, in bytes from the volume's start.
  qint64 clusterAt(quint64 cluster) const { return (firstData + static_cast<qint64>(cluster - 2) * perCluster) * sectorSize; }

  friend bool operator==(const FatGeometry&, const FatGeometry&) = default;
};

// The geometry in `boot`, a volume's first 512 bytes, when it is a FAT boot
// sector whose fields agree with each other and with the volume's `size` in
// bytes; absent otherwise. The type is decided by the cluster count, as
// Microsoft's FAT specification says, never by the label in the sector.
std::optional<FatGeometry> fatGeometry(QByteArrayView boot, qint64 size);

}  // namespace quorvel
