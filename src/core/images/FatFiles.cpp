// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/FatFiles.h"
#include "core/images/FatGeometry.h"
#include "core/images/LittleEndian.h"

#include <QIODevice>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace quorvel {

namespace {

constexpr int recordSize = 32;
constexpr quint8 longNameAttributes = 0x0F;  // read-only, hidden, system and volume label at once
constexpr quint8 labelAttribute = 0x08;
constexpr quint8 folderAttribute = 0x10;
constexpr quint8 deleted = 0xE5;
constexpr int unitsPerPart = 13;
constexpr int mostParts = 20;  // 255 UTF-16 units

// Code page 437 from 0x80: what 8.3 names' bytes mean where nothing else is said.
constexpr char16_t codePage437[] = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
                                   u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(std::size(codePage437) == 129);

struct Entry {
  QString longName;  // empty where there is none that belongs to it
  QString shortName;
  bool isFolder = false;
  quint32 cluster = 0;
  qint64 size = 0;

  bool named(const QString& name) const {
    return (!longName.isEmpty() && longName.compare(name, Qt::CaseInsensitive) == 0) ||
           shortName.compare(name, Qt::CaseInsensitive) == 0;
  }
};

quint8 byteAt(QByteArrayView record, qsizetype index) { return static_cast<quint8>(record[index]); }

QString codePageText(QByteArrayView bytes, bool lowerCase) {
  QString text;
  for (const char byte : bytes) {
    const auto value = static_cast<quint8>(byte);
    char16_t unit = value < 0x80 ? char16_t(value) : codePage437[value - 0x80];
    if (lowerCase && unit >= u'A' && unit <= u'Z') unit += u'a' - u'A';
    text.append(QChar(unit));
  }
  return text;
}

// "NAME.EXT" from the 11 bytes, blanks cut, as its case flags ask.
QString shortName(QByteArrayView record) {
  QByteArray base = record.first(8).toByteArray();
  // 0xE5 marks a deleted entry, so a name that starts with it is kept as 0x05.
  if (base[0] == '\x05') base[0] = static_cast<char>(deleted);
  const auto trimmed = [](QByteArrayView bytes) {
    while (!bytes.isEmpty() && bytes.back() == ' ') bytes.chop(1);
    return bytes;
  };
  const quint8 flags = byteAt(record, 12);
  QString name = codePageText(trimmed(base), flags & 0x08);
  const QByteArrayView extension = trimmed(record.sliced(8, 3));
  if (!extension.isEmpty()) name += u'.' + codePageText(extension, flags & 0x10);
  return name;
}

quint8 shortNameChecksum(QByteArrayView record) {
  quint8 sum = 0;
  for (int index = 0; index < 11; ++index) sum = static_cast<quint8>(((sum & 1) << 7) + (sum >> 1) + byteAt(record, index));
  return sum;
}

// The parts of a long name seen so far, last part first as they are stored.
class LongName {
public:
  void reset() { parts = 0; }

  void add(QByteArrayView record) {
    const quint8 ordinal = byteAt(record, 0);
    const int number = ordinal & 0x3F;
    if (ordinal & 0x40) {
      if (number < 1 || number > mostParts) return reset();
      parts = number;
      sum = byteAt(record, 13);
      expected = number;
    } else if (parts == 0 || expected == 0 || number != expected || byteAt(record, 13) != sum) {
      return reset();
    }
    static constexpr int offsets[unitsPerPart] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int index = 0; index < unitsPerPart; ++index)
      units[(number - 1) * unitsPerPart + index] = static_cast<char16_t>(littleEndian(record, offsets[index], 2));
    --expected;
  }

  // The name, when every part came and they belong to the 8.3 entry `record`.
  QString finish(QByteArrayView record) {
    QString name;
    if (parts > 0 && expected == 0 && sum == shortNameChecksum(record)) {
      const char16_t* end = std::find(units, units + parts * unitsPerPart, u'\0');
      name = QString(reinterpret_cast<const QChar*>(units), end - units);
    }
    parts = 0;
    return name;
  }

private:
  char16_t units[mostParts * unitsPerPart] = {};
  int parts = 0;     // 0: no name under way
  int expected = 0;  // the number of the part still to come, 0 when all came
  quint8 sum = 0;
};

// The entries of a folder's bytes up to its end marker: no deleted ones,
// labels, "." or "..".
QList<Entry> folderEntries(QByteArrayView bytes, bool fat32) {
  QList<Entry> entries;
  LongName longName;
  for (qsizetype at = 0; at + recordSize <= bytes.size(); at += recordSize) {
    const QByteArrayView record = bytes.sliced(at, recordSize);
    const quint8 first = byteAt(record, 0);
    if (first == 0) break;
    const quint8 attributes = byteAt(record, 11);
    if (first == deleted) {
      longName.reset();
    } else if ((attributes & 0x3F) == longNameAttributes) {
      longName.add(record);
    } else if (attributes & labelAttribute || first == '.') {
      longName.reset();
    } else {
      const quint64 high = fat32 ? littleEndian(record, 20, 2) : 0;
      entries.append(Entry{longName.finish(record), shortName(record), (attributes & folderAttribute) != 0,
                           static_cast<quint32>(high << 16 | littleEndian(record, 26, 2)),
                           static_cast<qint64>(littleEndian(record, 28, 4))});
    }
  }
  return entries;
}

bool endsFolder(QByteArrayView bytes) {
  for (qsizetype at = 0; at < bytes.size(); at += recordSize) {
    if (bytes[at] == 0) return true;
  }
  return false;
}

}  // namespace

struct FatFiles::Volume {
  // The bytes: a volume in memory, or `size` bytes at `offset` in `device`.
  QByteArray memory;
  std::shared_ptr<QIODevice> device;
  qint64 offset = 0;
  qint64 size = 0;

  FatGeometry geometry;
  qint64 fatStart = 0;      // in bytes, of the FAT in use
  quint32 rootCluster = 0;  // FAT32's; FAT12 and 16 keep a fixed root folder
  // Following a chain reads a few bytes at a time from the FAT: a device's
  // are read a window at a time.
  mutable QByteArray window;
  mutable qint64 windowAt = -1;

  bool read(qint64 at, char* into, qint64 count) const {
    if (at < 0 || count < 0 || at > size - count) return false;
    if (!device) {
      std::memcpy(into, memory.constData() + at, static_cast<size_t>(count));
      return true;
    }
    if (!device->seek(offset + at)) return false;
    for (qint64 total = 0; total < count;) {
      const qint64 got = device->read(into + total, count - total);
      if (got <= 0) return false;
      total += got;
    }
    return true;
  }

  std::optional<quint64> small(qint64 at, int width) const {
    if (at < 0 || at > size - width) return std::nullopt;
    if (!device) return littleEndian(memory, at, width);
    constexpr qint64 windowSize = 4096;
    if (windowAt < 0 || at < windowAt || at + width > windowAt + window.size()) {
      windowAt = at / windowSize * windowSize;
      // A few bytes more, so an entry that starts in the window ends in it too.
      window.resize(std::min(windowSize + 4, size - windowAt));
      if (!read(windowAt, window.data(), window.size())) {
        windowAt = -1;
        return std::nullopt;
      }
    }
    return littleEndian(window, at - windowAt, width);
  }

  bool isCluster(quint64 cluster) const {
    return cluster >= 2 && cluster < static_cast<quint64>(geometry.clusters) + 2;
  }

  // What the FAT holds for `cluster`: the next one, an end marker, or anything.
  std::optional<quint64> next(quint64 cluster) const {
    if (geometry.entryBits == 12) {
      const auto pair = small(fatStart + static_cast<qint64>(cluster + cluster / 2), 2);
      if (!pair) return std::nullopt;
      return cluster % 2 ? *pair >> 4 : *pair & 0xFFF;
    }
    if (geometry.entryBits == 16) return small(fatStart + static_cast<qint64>(cluster) * 2, 2);
    const auto entry = small(fatStart + static_cast<qint64>(cluster) * 4, 4);
    if (!entry) return std::nullopt;
    return *entry & 0x0FFFFFFF;
  }

  bool isEnd(quint64 entry) const {
    return entry >= (geometry.entryBits == 12 ? 0xFF8u : geometry.entryBits == 16 ? 0xFFF8u : 0x0FFFFFF8u);
  }

  qint64 clusterOffset(quint64 cluster) const {
    return (geometry.firstData + static_cast<qint64>(cluster - 2) * geometry.perCluster) * geometry.sectorSize;
  }

  // The first `count` clusters of the chain from `first`; absent where it
  // ends sooner, leaves the volume or comes back to a cluster it passed.
  std::optional<QList<quint64>> chain(quint64 first, qint64 count) const {
    if (count > geometry.clusters) return std::nullopt;
    QList<quint64> clusters;
    clusters.reserve(count);
    QSet<quint64> seen;
    for (quint64 cluster = first; clusters.size() < count;) {
      if (!isCluster(cluster) || seen.contains(cluster)) return std::nullopt;
      seen.insert(cluster);
      clusters.append(cluster);
      if (clusters.size() == count) break;
      const auto entry = next(cluster);
      if (!entry) return std::nullopt;
      cluster = *entry;
    }
    return clusters;
  }

  // The bytes of the folder at `first` (0: the root) up to its end marker or
  // its chain's end.
  std::optional<QByteArray> folderBytes(quint64 first) const {
    QByteArray bytes;
    if (first == 0 && geometry.entryBits != 32) {
      const qint64 length = geometry.rootEntries * recordSize;
      bytes.resize(length);
      if (!read((geometry.reserved + geometry.fats * geometry.fatSize) * geometry.sectorSize, bytes.data(), length))
        return std::nullopt;
      return bytes;
    }
    const qint64 clusterBytes = geometry.clusterBytes();
    QSet<quint64> seen;
    for (quint64 cluster = first == 0 ? rootCluster : first;;) {
      if (!isCluster(cluster) || seen.contains(cluster) || bytes.size() + clusterBytes > folderLimit)
        return std::nullopt;
      seen.insert(cluster);
      const qsizetype at = bytes.size();
      bytes.resize(at + clusterBytes);
      if (!read(clusterOffset(cluster), bytes.data() + at, clusterBytes)) return std::nullopt;
      if (endsFolder(QByteArrayView(bytes).sliced(at))) return bytes;
      const auto entry = next(cluster);
      if (!entry) return std::nullopt;
      if (isEnd(*entry)) return bytes;
      cluster = *entry;
    }
  }

  std::optional<QList<Entry>> entries(quint64 folder) const {
    const auto bytes = folderBytes(folder);
    if (!bytes) return std::nullopt;
    return folderEntries(*bytes, geometry.entryBits == 32);
  }

  // The entry at `names` below the root; a folder at `cluster` 0 stands for the root.
  std::optional<Entry> find(const QStringList& names) const {
    Entry found{{}, {}, true, 0, 0};
    for (const QString& name : names) {
      if (!found.isFolder) return std::nullopt;
      const auto listing = entries(found.cluster);
      if (!listing) return std::nullopt;
      const auto match = std::find_if(listing->begin(), listing->end(), [&](const Entry& entry) { return entry.named(name); });
      // No folder but the root starts at cluster 0: one that says so is damaged.
      if (match == listing->end() || (match->isFolder && match->cluster == 0)) return std::nullopt;
      found = *match;
    }
    return found;
  }

  std::optional<QByteArray> content(const Entry& entry) const {
    if (entry.isFolder || entry.size >= fileLimit) return std::nullopt;
    if (entry.size == 0) return QByteArray();
    const qint64 clusterBytes = geometry.clusterBytes();
    const auto clusters = chain(entry.cluster, (entry.size + clusterBytes - 1) / clusterBytes);
    if (!clusters) return std::nullopt;
    QByteArray bytes(entry.size, Qt::Uninitialized);
    // One read for each run of neighbouring clusters.
    for (qsizetype index = 0; index < clusters->size();) {
      qsizetype end = index + 1;
      while (end < clusters->size() && (*clusters)[end] == (*clusters)[end - 1] + 1) ++end;
      const qint64 at = index * clusterBytes;
      const qint64 count = std::min(end * clusterBytes, entry.size) - at;
      if (!read(clusterOffset((*clusters)[index]), bytes.data() + at, count)) return std::nullopt;
      index = end;
    }
    return bytes;
  }

  std::optional<QList<FileExtent>> extents(const Entry& entry) const {
    if (entry.isFolder) return std::nullopt;
    QList<FileExtent> pieces;
    if (entry.size == 0) return pieces;
    const qint64 clusterBytes = geometry.clusterBytes();
    const auto clusters = chain(entry.cluster, (entry.size + clusterBytes - 1) / clusterBytes);
    if (!clusters) return std::nullopt;
    for (qsizetype index = 0; index < clusters->size();) {
      qsizetype end = index + 1;
      while (end < clusters->size() && (*clusters)[end] == (*clusters)[end - 1] + 1) ++end;
      const qint64 at = index * clusterBytes;
      pieces.append({at, clusterOffset((*clusters)[index]), std::min(end * clusterBytes, entry.size) - at});
      index = end;
    }
    return pieces;
  }

  // Fills in what the boot sector says past the geometry; false where it doesn't hold together.
  bool settle(QByteArrayView boot) {
    qint64 active = 0;
    if (geometry.entryBits == 32) {
      // FAT32 counts clusters in 28 bits; above 0x0FFFFFF6 they are markers.
      if (geometry.clusters > 0x0FFFFFF5) return false;
      rootCluster = static_cast<quint32>(littleEndian(boot, 44, 4));
      if (!isCluster(rootCluster)) return false;
      // Mirroring off: only the FAT numbered in the low bits is kept up to date.
      const quint64 flags = littleEndian(boot, 40, 2);
      if (flags & 0x80) active = static_cast<qint64>(flags & 0x0F);
      if (active >= geometry.fats) return false;
    } else if (geometry.rootEntries == 0) {
      return false;
    }
    fatStart = (geometry.reserved + active * geometry.fatSize) * geometry.sectorSize;
    return true;
  }
};

FatFiles::FatFiles(std::shared_ptr<const Volume> volume) : volume(std::move(volume)) {}

std::optional<FatFiles> FatFiles::open(std::shared_ptr<QIODevice> device, qint64 offset, qint64 size) {
  // Qt tells no block device's size (0): there the caller's stands, and reads past the end fail.
  if (!device || !device->isReadable() || device->isSequential() || offset < 0 || size < 512 ||
      (device->size() > 0 && device->size() - offset < size))
    return std::nullopt;
  auto volume = std::make_shared<Volume>();
  volume->device = std::move(device);
  volume->offset = offset;
  volume->size = size;
  QByteArray boot(512, Qt::Uninitialized);
  if (!volume->read(0, boot.data(), boot.size())) return std::nullopt;
  const auto geometry = fatGeometry(boot, size);
  if (!geometry) return std::nullopt;
  volume->geometry = *geometry;
  if (!volume->settle(boot)) return std::nullopt;
  return FatFiles(std::move(volume));
}

std::optional<FatFiles> FatFiles::open(QByteArray bytes) {
  const auto geometry = fatGeometry(bytes, bytes.size());
  if (!geometry) return std::nullopt;
  auto volume = std::make_shared<Volume>();
  volume->memory = std::move(bytes);
  volume->size = volume->memory.size();
  volume->geometry = *geometry;
  if (!volume->settle(volume->memory)) return std::nullopt;
  return FatFiles(std::move(volume));
}

std::optional<QByteArray> FatFiles::file(const QString& path) const {
  const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
  if (names.isEmpty()) return std::nullopt;
  const auto entry = volume->find(names);
  if (!entry) return std::nullopt;
  return volume->content(*entry);
}

std::optional<QList<FileExtent>> FatFiles::extents(const QString& path) const {
  const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
  if (names.isEmpty()) return std::nullopt;
  const auto entry = volume->find(names);
  if (!entry) return std::nullopt;
  return volume->extents(*entry);
}

std::optional<qint64> volumeOffsetOf(const QList<FileExtent>& extents, qint64 at) {
  for (const FileExtent& extent : extents) {
    if (at >= extent.fileOffset && at < extent.fileOffset + extent.length) return extent.volumeOffset + (at - extent.fileOffset);
  }
  return std::nullopt;
}

bool FatFiles::exists(const QString& path) const {
  const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
  return !names.isEmpty() && volume->find(names).has_value();
}

std::optional<QStringList> FatFiles::folder(const QString& path) const {
  const auto entry = volume->find(path.split(u'/', Qt::SkipEmptyParts));
  if (!entry || !entry->isFolder) return std::nullopt;
  const auto listing = volume->entries(entry->cluster);
  if (!listing) return std::nullopt;
  QStringList names;
  for (const Entry& found : *listing) names.append(found.longName.isEmpty() ? found.shortName : found.longName);
  return names;
}

}  // namespace quorvel
