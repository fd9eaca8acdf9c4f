// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/FatUse.h"
#include "core/images/FatGeometry.h"
#include "core/images/LittleEndian.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace quorvel {

namespace {

// The boot sector's geometry; more than four FATs is no volume a tool makes.
std::optional<FatGeometry> geometryOf(QByteArrayView boot, qint64 size) {
  std::optional<FatGeometry> geometry = fatGeometry(boot, size);
  if (geometry && geometry->fats > 4) return std::nullopt;
  return geometry;
}
using Geometry = FatGeometry;

quint64 entryOf(QByteArrayView fat, int bits, quint64 cluster) {
  if (bits == 12) {
    // Two 12-bit entries share three bytes. Cluster 4 reads the pair at byte 6 and keeps its low
    // 12 bits; cluster 5 reads at byte 7 and keeps the high 12.
    const quint64 pair = littleEndian(fat, static_cast<qint64>(cluster * 3 / 2), 2);
    return cluster % 2 ? pair >> 4 : pair & 0xFFF;
  }
  if (bits == 16) return littleEndian(fat, static_cast<qint64>(cluster * 2), 2);
  // The top four bits aren't part of a FAT32 entry; left in, they would upset the comparisons with
  // 0 and the end marker.
  return littleEndian(fat, static_cast<qint64>(cluster * 4), 4) & 0x0FFFFFFF;
}

// FAT[1]'s flags: FAT16 and FAT32 clear them while mounted and on a disk error.
std::optional<UseDoubt> flagsDoubt(const Geometry& g, QByteArrayView fat) {
  if (g.bootDirty) return UseDoubt::fatNotClean;
  // FAT12 has no such flags in its FAT, so the boot sector's state byte is all there is to go by.
  if (g.entryBits == 12) return std::nullopt;
  const quint64 flags = entryOf(fat, g.entryBits, 1);
  const quint64 clean = g.entryBits == 16 ? 0x8000 : 0x08000000;
  const quint64 noError = g.entryBits == 16 ? 0x4000 : 0x04000000;
  if (!(flags & clean)) return UseDoubt::fatNotClean;
  if (!(flags & noError)) return UseDoubt::fatHardError;
  return std::nullopt;
}

// Follows every chain from the root folder down, each cluster at most once.
class ChainWalk {
public:
  // Keeps references to the image and geometry and a view of the FAT, so all three must outlive
  // the walk. `seen` is indexed by cluster number, hence the two extra places.
  ChainWalk(QIODevice& image, qint64 offset, const Geometry& g, QByteArrayView fat)
      : image(image), offset(offset), g(g), fat(fat), seen(static_cast<std::size_t>(g.clusters + 2)) {}

  // Absent where every chain is whole; `unreadable` where a folder couldn't be read.
  std::optional<UseDoubt> run() {
    // Folders read but not yet searched; the last one added is taken first.
    std::vector<QByteArray> folders;
    if (g.entryBits == 32) {
      std::vector<quint64> chain;
      if (const auto doubt = follow(g.rootCluster, &chain)) return doubt;
      folders.push_back(read(chain));
    } else {
      folders.push_back(readAt(g.rootStart * g.sectorSize, g.rootSectors * g.sectorSize));
    }
    // A failed read ends the walk without a doubt of its own, so the caller has to look at
    // `unreadable` as well as the result.
    while (!folders.empty() && !unreadable) {
      const QByteArray folder = std::move(folders.back());
      folders.pop_back();
      for (qint64 at = 0; at + 32 <= folder.size(); at += 32) {
        const auto name = static_cast<quint8>(folder[at]);
        const quint64 attributes = littleEndian(folder, at + 11, 1);
        if (name == 0x00) break;
        // "." and ".." lead back to clusters already seen, so following them would report a loop
        // in a sound volume.
        if (name == 0xE5 || name == '.' || (attributes & 0x3F) == 0x0F || (attributes & 0x08)) continue;
        const quint64 start = littleEndian(folder, at + 26, 2) | (g.entryBits == 32 ? littleEndian(folder, at + 20, 2) << 16 : 0);
        const qint64 size = static_cast<qint64>(littleEndian(folder, at + 28, 4));
        if (attributes & 0x10) {
          std::vector<quint64> chain;
          if (const auto doubt = follow(start, &chain)) return doubt;
          folders.push_back(read(chain));
        } else if (start == 0) {
          // A file without a first cluster must be empty.
          if (size != 0) return UseDoubt::fatChains;
        } else {
          qint64 length = 0;
          if (const auto doubt = follow(start, nullptr, &length)) return doubt;
          // A chain may be longer than its file but not shorter: with 4096-byte clusters, 5000
          // bytes need two, and a chain of one is refused.
          if (length * g.clusterBytes() < size) return UseDoubt::fatChains;
        }
      }
    }
    return std::nullopt;
  }

  bool unreadable = false;

private:
  std::optional<UseDoubt> follow(quint64 cluster, std::vector<quint64>* chain, qint64* length = nullptr) {
    const quint64 end = g.entryBits == 12 ? 0xFF8 : g.entryBits == 16 ? 0xFFF8 : 0x0FFFFFF8;
    // Ends even on a looping chain, as each round marks a new cluster or returns.
    for (;;) {
      // Past the last cluster (bad and reserved values are), or a second time: a loop or a cross-link.
      if (cluster < 2 || cluster >= static_cast<quint64>(g.clusters + 2) || seen[cluster]) return UseDoubt::fatChains;
      seen[cluster] = true;
      if (chain) chain->push_back(cluster);
      if (length) ++*length;
      const quint64 next = entryOf(fat, g.entryBits, cluster);
      // A cluster in use whose entry says free would be left out of the used ranges, so the FAT
      // can't be relied on.
      if (next == 0) return UseDoubt::fatFree;
      if (next >= end) return std::nullopt;
      cluster = next;
    }
  }

  QByteArray readAt(qint64 at, qint64 count) {
    if (!image.seek(offset + at)) unreadable = true;
    // Once a read has failed, later ones return nothing and the flag stays set.
    QByteArray bytes = unreadable ? QByteArray() : image.read(count);
    if (bytes.size() != count) unreadable = true;
    return bytes;
  }

  QByteArray read(const std::vector<quint64>& chain) {
    QByteArray bytes;
    for (const quint64 cluster : chain) bytes += readAt(g.clusterAt(cluster), g.clusterBytes());
    return bytes;
  }

  QIODevice& image;
  qint64 offset;
  const Geometry& g;
  QByteArrayView fat;
  std::vector<bool> seen;
};

}  // namespace

// Reads the FAT whole, then checks the flags before the costlier walk through the folders. Ranges
// are built only when neither raised a doubt.
FatUse fatUse(QIODevice& image, qint64 offset, qint64 size) {
  if (!image.seek(offset)) return FatUnknown{};
  const std::optional<Geometry> g = geometryOf(image.read(512), size);
  if (!g) return FatUnknown{};
  if (!image.seek(offset + g->reserved * g->sectorSize)) return FatUnknown{};
  const QByteArray fat = image.read(g->fatSize * g->sectorSize);
  if (fat.size() != g->fatSize * g->sectorSize) return FatUnknown{};
  if (const std::optional<UseDoubt> doubt = flagsDoubt(*g, fat)) return *doubt;
  ChainWalk walk(image, offset, *g, fat);
  const std::optional<UseDoubt> doubt = walk.run();
  // Looked at before the doubt: after a failed read the walk still finishes the folder in hand and
  // may return a doubt too.
  if (walk.unreadable) return FatUnknown{};
  if (doubt) return *doubt;

  ByteRanges used;
  addRange(used, {0, g->firstData * g->sectorSize});
  for (qint64 cluster = 2; cluster < g->clusters + 2; ++cluster) {
    // Anything but 0 counts as used, so bad-cluster marks and chains that no folder leads to are
    // kept as well.
    if (entryOf(fat, g->entryBits, static_cast<quint64>(cluster)) != 0)
      addRange(used, {g->clusterAt(static_cast<quint64>(cluster)), g->clusterBytes()});
  }
  // Sectors too few for a whole cluster belong to none, so they count as used: with data from
  // sector 100, 8 sectors per cluster and 1007 sectors, 113 clusters end at sector 1004 and three
  // are left over. Whatever `size` holds beyond the file system is included.
  const qint64 dataEnd = (g->firstData + g->clusters * g->perCluster) * g->sectorSize;
  addRange(used, {dataEnd, size - dataEnd});
  return used;
}

}  // namespace quorvel
