// SPDX-License-Identifier: GPL-3.0-or-later
// A FAT32 volume read as far as finding one file's clusters: boot sector,
// directories with their long names, the first allocation table.
#include "core/jobs/FatExtents.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace quorvel {

namespace {

// Resolves a relative path on a FAT32 volume to the byte runs that hold the file. Volume::open()
// has to succeed first, since it sets the geometry that chain(), directory() and offsetOf()
// compute with. The walk then starts at the root cluster, reads each folder on the way whole,
// matches one name in it and moves on to the matched entry's cluster; the last name's chain is
// merged into extents. Bytes come in through the caller's callback, and a read too short for what
// is needed ends the lookup with no result.
quint32 little(const QByteArray& bytes, qsizetype at, int size) {
  quint32 value = 0;
  for (int index = size - 1; index >= 0; --index) value = value << 8 | static_cast<quint8>(bytes[at + index]);
  return value;
}

// Values from here up end a chain. entry() clears the top four bits before the comparison, so a
// raw 0xFFFFFFFF arrives as 0x0FFFFFFF and still counts as an end.
constexpr quint32 endOfChain = 0x0FFFFFF8;
// A directory no bigger than FAT32 allows: 65,536 entries of 32 bytes.
constexpr qint64 largestDirectory = 65536 * 32;

// Keeps a reference to the callback, not a copy, so the callback must outlive the volume.
class Volume {
public:
  explicit Volume(const ReadVolume& read) : read_(read) {}

  bool open() {
    const QByteArray boot = read_(0, 512);
    if (boot.size() < 512 || static_cast<quint8>(boot[510]) != 0x55 || static_cast<quint8>(boot[511]) != 0xAA)
      return false;
    const quint32 sectorBytes = little(boot, 11, 2);
    const quint32 sectorsPerCluster = little(boot, 13, 1);
    const quint32 reserved = little(boot, 14, 2);
    const quint32 tables = little(boot, 16, 1);
    const quint32 rootEntries = little(boot, 17, 2);
    const quint32 tableSectors16 = little(boot, 22, 2);
    // The 16-bit sector count wins where it is set; zero there means the count is in the 32-bit
    // field.
    const quint32 sectors = little(boot, 19, 2) != 0 ? little(boot, 19, 2) : little(boot, 32, 4);
    const quint32 tableSectors = little(boot, 36, 4);
    root_ = little(boot, 44, 4);
    const auto powerOfTwo = [](quint32 value) { return value != 0 && (value & (value - 1)) == 0; };
    // FAT32 only: no fixed root directory, the table's size in the 32-bit field.
    if (!powerOfTwo(sectorBytes) || sectorBytes < 512 || sectorBytes > 4096 || !powerOfTwo(sectorsPerCluster) ||
        reserved == 0 || tables == 0 || rootEntries != 0 || tableSectors16 != 0 || tableSectors == 0)
      return false;
    const qint64 systemSectors = qint64{reserved} + qint64{tables} * tableSectors;
    // Keeps the subtraction below positive, so at least one sector remains for data.
    if (sectors <= systemSectors) return false;
    clusterBytes_ = qint64{sectorBytes} * sectorsPerCluster;
    table_ = qint64{reserved} * sectorBytes;
    data_ = systemSectors * sectorBytes;
    clusters_ = (sectors - systemSectors) / sectorsPerCluster;
    // The table must name every cluster.
    return clusters_ > 0 && (clusters_ + 2) * 4 <= qint64{tableSectors} * sectorBytes && isCluster(root_);
  }

  quint32 root() const { return root_; }
  qint64 clusterBytes() const { return clusterBytes_; }
  // Cluster numbers start at 2, so cluster 2 lies at data_ itself; with 4096-byte clusters,
  // cluster 5 lies 12288 bytes further on.
  qint64 offsetOf(quint32 cluster) const { return data_ + (qint64{cluster} - 2) * clusterBytes_; }
  bool isCluster(quint32 cluster) const { return cluster >= 2 && qint64{cluster} < clusters_ + 2; }

  // The clusters from `first` on, at most `most` of them; absent when the chain is damaged.
  std::optional<QList<quint32>> chain(quint32 first, qint64 most) {
    QList<quint32> clusters;
    QSet<quint32> seen;
    for (quint32 cluster = first; cluster < endOfChain;) {
      // A free entry (0) is no cluster and fails here, as does a number past the volume. A cluster
      // met twice means a loop, which would otherwise run on until `most`.
      if (!isCluster(cluster) || seen.contains(cluster)) return std::nullopt;
      seen.insert(cluster);
      clusters.append(cluster);
      // Stops before the table is asked for a successor, so a chain that runs on past `most` is
      // cut, not refused. One that ends sooner is returned at its shorter length.
      if (clusters.size() >= most) break;
      const std::optional<quint32> next = entry(cluster);
      if (!next) return std::nullopt;
      cluster = *next;
    }
    return clusters;
  }

  std::optional<QByteArray> directory(quint32 first) {
    // Bounds the memory a damaged chain can claim: with 4096-byte clusters that is 2097152 / 4096
    // + 1 = 513 clusters.
    const auto clusters = chain(first, largestDirectory / clusterBytes_ + 1);
    if (!clusters) return std::nullopt;
    QByteArray bytes;
    for (const quint32 cluster : *clusters) {
      const QByteArray piece = read_(offsetOf(cluster), clusterBytes_);
      if (piece.size() != clusterBytes_) return std::nullopt;
      bytes += piece;
    }
    return bytes;
  }

private:
  std::optional<quint32> entry(quint32 cluster) {
    constexpr qint64 page = 64 * 1024;
    const qint64 at = table_ + qint64{cluster} * 4;
    // Pages are aligned to the volume, not to the table. With the table at 16384, cluster 20000
    // has its entry at 96384: page 1, byte 30848. The table starts on a sector boundary, so no
    // 4-byte entry straddles two pages.
    auto found = pages_.find(at / page);
    if (found == pages_.end()) found = pages_.insert(at / page, read_(at / page * page, page));
    // A page may come back short, near the volume's end for instance; that matters only if this
    // entry lies in the absent part.
    if (at % page + 4 > found->size()) return std::nullopt;
    return little(*found, at % page, 4) & 0x0FFFFFFF;
  }

  const ReadVolume& read_;
  quint32 root_ = 0;
  qint64 clusterBytes_ = 0;
  qint64 table_ = 0;
  qint64 data_ = 0;
  qint64 clusters_ = 0;
  QHash<qint64, QByteArray> pages_;  // of the table, as read
};

struct Entry {
  QString longName;
  QString shortName;
  quint32 cluster = 0;
  qint64 size = 0;
  bool isFolder = false;
};

// Rotates the sum right by one bit, then adds the next byte, wrapping at 8 bits: a sum of 0x01
// becomes 0x80 before the addition. It needs the 11 raw bytes of the entry, not the text
// shortNameOf() makes of them.
quint8 shortNameSum(const QByteArray& entry) {
  quint8 sum = 0;
  for (int index = 0; index < 11; ++index)
    sum = static_cast<quint8>(((sum & 1) << 7) + (sum >> 1) + static_cast<quint8>(entry[index]));
  return sum;
}

QString shortNameOf(const QByteArray& entry) {
  const quint8 caseBits = static_cast<quint8>(entry[12]);
  QByteArray base = entry.left(8);
  // A first byte of 0xE5 marks a deleted entry, so a name that really begins with it is stored
  // with 0x05 instead.
  if (static_cast<quint8>(base[0]) == 0x05) base[0] = char(0xE5);
  QString name = QString::fromLatin1(base).trimmed();
  QString extension = QString::fromLatin1(entry.mid(8, 3)).trimmed();
  if (caseBits & 0x08) name = name.toLower();
  if (caseBits & 0x10) extension = extension.toLower();
  return extension.isEmpty() ? name : name + u'.' + extension;
}

// The entries of a directory's bytes, long names joined to the short entry
// they precede where their checksum says they belong to it.
QList<Entry> entriesOf(const QByteArray& bytes) {
  QList<Entry> entries;
  QHash<int, QString> pieces;
  int checksum = -1;
  for (qsizetype at = 0; at + 32 <= bytes.size(); at += 32) {
    const QByteArray entry = bytes.mid(at, 32);
    const quint8 first = static_cast<quint8>(entry[0]);
    const quint8 attributes = static_cast<quint8>(entry[11]);
    if (first == 0) break;
    // The long-name pieces gathered so far belonged to the deleted entry and must not pass to the
    // next one.
    if (first == 0xE5) {
      pieces.clear();
      continue;
    }
    if ((attributes & 0x3F) == 0x0F) {
      // The piece that ends a long name is stored first and carries 0x40, so it starts a new set.
      if (first & 0x40) pieces.clear();
      checksum = static_cast<quint8>(entry[13]);
      QString piece;
      for (const int offset : {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30}) {
        const auto unit = static_cast<char16_t>(little(entry, offset, 2));
        if (unit == 0 || unit == 0xFFFF) break;
        piece += QChar(unit);
      }
      // The low five bits give the piece's place, counted from 1. A 20-character name is stored as
      // piece 2 with 7 characters, then piece 1 with 13.
      pieces.insert(first & 0x1F, piece);
      continue;
    }
    if (attributes & 0x08) {  // the volume's label
      pieces.clear();
      continue;
    }
    Entry found{.shortName = shortNameOf(entry),
                .cluster = little(entry, 20, 2) << 16 | little(entry, 26, 2),
                .size = little(entry, 28, 4),
                .isFolder = (attributes & 0x10) != 0};
    if (!pieces.isEmpty() && checksum == shortNameSum(entry)) {
      // Joins in counting order, the reverse of the stored order, and stops at the first gap.
      for (int order = 1; pieces.contains(order); ++order) found.longName += pieces.value(order);
    }
    pieces.clear();
    entries.append(found);
  }
  return entries;
}

}  // namespace

std::optional<QList<FileExtent>> fatFileExtents(const ReadVolume& read, const QString& rel) {
  Volume volume(read);
  if (!volume.open()) return std::nullopt;
  // Dropping empty parts also means that no searched name is empty, so an entry without a long
  // name can't match by its empty longName.
  const QStringList names = rel.split(u'/', Qt::SkipEmptyParts);
  if (names.isEmpty()) return std::nullopt;
  quint32 folder = volume.root();
  for (qsizetype index = 0; index < names.size(); ++index) {
    const auto bytes = volume.directory(folder);
    if (!bytes) return std::nullopt;
    const bool last = index + 1 == names.size();
    std::optional<Entry> match;
    for (const Entry& entry : entriesOf(*bytes)) {
      if (entry.longName.compare(names[index], Qt::CaseInsensitive) == 0 ||
          entry.shortName.compare(names[index], Qt::CaseInsensitive) == 0) {
        match = entry;
        break;
      }
    }
    // Refuses a folder as the last name and a file anywhere before it.
    if (!match || match->isFolder == last) return std::nullopt;
    if (!last) {
      folder = match->cluster;
      continue;
    }
    QList<FileExtent> extents;
    // An empty file has no cluster to start from, and chain() would take its 0 for damage.
    if (match->size == 0) return extents;
    // Rounds up: 10000 bytes in 4096-byte clusters need 3, the last holding 1808.
    const qint64 most = (match->size + volume.clusterBytes() - 1) / volume.clusterBytes();
    const auto clusters = volume.chain(match->cluster, most);
    if (!clusters) return std::nullopt;
    qint64 done = 0;
    for (const quint32 cluster : *clusters) {
      const qint64 length = std::min(volume.clusterBytes(), match->size - done);
      // Clusters that adjoin on the volume grow one extent: for those 10000 bytes in clusters 5, 6
      // and 9, the result is one extent of 8192 bytes and one of 1808.
      if (!extents.isEmpty() && extents.last().volumeOffset + extents.last().length == volume.offsetOf(cluster))
        extents.last().length += length;
      else
        extents.append({done, volume.offsetOf(cluster), length});
      done += length;
    }
    return extents;
  }
  return std::nullopt;
}

std::optional<qint64> volumeOffsetOf(const QList<FileExtent>& extents, qint64 at) {
  for (const FileExtent& extent : extents)
    if (at >= extent.fileOffset && at < extent.fileOffset + extent.length)
      return extent.volumeOffset + at - extent.fileOffset;
  return std::nullopt;
}

}  // namespace quorvel
