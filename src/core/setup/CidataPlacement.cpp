// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/setup/CidataPlacement.h"

#include "core/images/LittleEndian.h"

#include <QRandomGenerator>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace quorvel {

namespace {

// Works out where a small volume fits at the end of a stick and which table bytes must change to
// name it, returning those bytes instead of writing them. `placeCidata` recognises the table and
// hands over to the MBR or GPT path. Each path edits copies of the sectors in `head`, finds the
// first free entry and the end of what is in use, and rounds the volume's start down to a whole
// MiB.
constexpr qint64 sector = 512;
constexpr qint64 alignment = 1024 * 1024;

// Stores the lowest `width` bytes, least significant first: 0x1234 at width 4 becomes 34 12 00 00.
// Higher bits are dropped silently, so callers must keep values within the field.
void putLittle(QByteArray& bytes, qsizetype at, quint64 value, int width) {
  for (int index = 0; index < width; ++index) bytes[at + index] = char((value >> (8 * index)) & 0xff);
}

quint32 crc(QByteArrayView bytes) {
  return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// Microsoft's basic data partition, which NoCloud's FAT volume is typed as.
const unsigned char basicData[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                     0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};

std::variant<CidataPlacement, CidataPlacementProblem> placeInMbr(QByteArrayView head, qint64 imageSize, qint64 stickSize,
                                                                  qint64 volumeSize) {
  QByteArray mbr = head.first(sector).toByteArray();
  // Starting from the image's size keeps the volume clear of image bytes that lie beyond the last
  // partition.
  qint64 end = imageSize;
  int free = -1;
  for (int index = 0; index < 4; ++index) {
    const qsizetype at = 446 + 16 * index;
    const auto type = quint8(mbr[at + 4]);
    if (type == 0) {
      if (free < 0) free = index;
      continue;
    }
    end = std::max<qint64>(end, qint64(littleEndian(mbr, at + 8, 4) + littleEndian(mbr, at + 12, 4)) * sector);
  }
  if (free < 0) return CidataPlacementProblem::noFreeEntry;
  // Rounding down leaves a gap behind the volume rather than running past the stick: 8,000,000,000
  // bytes less a 4 MiB volume gives 7625 whole MiB, so the offset is 7,995,392,000, sector
  // 15,616,000.
  const qint64 offset = (stickSize - volumeSize) / alignment * alignment;
  // MBR entries hold sectors in 32 bits; past that, `putLittle` would cut off the high bits and
  // the entry would point elsewhere.
  if (offset < end || offset / sector + volumeSize / sector > 0xFFFFFFFFLL) return CidataPlacementProblem::noRoom;
  const qsizetype at = 446 + 16 * free;
  // LBA only: the CHS fields say "past what CHS can name".
  const unsigned char entry[8] = {0x00, 0xFE, 0xFF, 0xFF, 0x0C, 0xFE, 0xFF, 0xFF};
  for (int index = 0; index < 8; ++index) mbr[at + index] = char(entry[index]);
  putLittle(mbr, at + 8, quint64(offset / sector), 4);
  putLittle(mbr, at + 12, quint64(volumeSize / sector), 4);
  return CidataPlacement{offset, {{0, mbr}}};
}

std::variant<CidataPlacement, CidataPlacementProblem> placeInGpt(QByteArrayView head, qint64 stickSize, qint64 volumeSize) {
  QByteArray header = head.sliced(sector, sector).toByteArray();
  const quint32 headerSize = quint32(littleEndian(header, 12, 4));
  const quint64 entriesAt = littleEndian(header, 72, 8);
  const quint32 count = quint32(littleEndian(header, 80, 4));
  const quint32 entrySize = quint32(littleEndian(header, 84, 4));
  const qint64 entryBytes = qint64(count) * entrySize;
  // The entries must start at sector 2 because the new primary header is written to say so. They
  // must also lie wholly within `head`: 128 entries of 128 bytes take 32 sectors, which with the
  // two before them makes 34.
  if (headerSize < 92 || headerSize > sector || entrySize < 128 || entriesAt != 2 || head.size() < qint64(entriesAt) * sector + entryBytes)
    return CidataPlacementProblem::noTable;
  QByteArray entries = head.sliced(qsizetype(entriesAt) * sector, qsizetype(entryBytes)).toByteArray();
  const qint64 sectors = stickSize / sector;
  const qint64 entrySectors = (entryBytes + sector - 1) / sector;
  // The backup's entries and header take the stick's last sectors.
  const qint64 lastUsable = sectors - 1 - entrySectors - 1;
  // Counted in sectors, unlike the MBR path, and from partitions alone. The volume may thus cover
  // the image's old backup table, which the new one at the stick's end replaces.
  qint64 end = 0;
  int free = -1;
  for (quint32 index = 0; index < count; ++index) {
    const QByteArrayView entry = QByteArrayView(entries).sliced(qsizetype(index) * entrySize, entrySize);
    // An entry whose 16-byte type is all zeros is unused.
    if (std::all_of(entry.begin(), entry.begin() + 16, [](char c) { return c == 0; })) {
      if (free < 0) free = int(index);
      continue;
    }
    // The stored last sector is inclusive, so one more gives the first sector after the partition.
    end = std::max<qint64>(end, qint64(littleEndian(entry, 40, 8)) + 1);
  }
  if (free < 0) return CidataPlacementProblem::noFreeEntry;
  // On a stick of 15,625,000 sectors with 32 for entries, `lastUsable` is 15,624,966. A 4 MiB
  // volume then starts at sector 15,616,000 and ends at 15,624,191.
  const qint64 first = ((lastUsable + 1) * sector - volumeSize) / alignment * alignment / sector;
  if (first < end || first + volumeSize / sector - 1 > lastUsable) return CidataPlacementProblem::noRoom;
  QByteArray entry(qsizetype(entrySize), '\0');
  std::memcpy(entry.data(), basicData, 16);
  for (int index = 0; index < 16; ++index) entry[16 + index] = char(QRandomGenerator::system()->bounded(256));
  // A random GUID's version and variant bits.
  entry[16 + 7] = char((quint8(entry[16 + 7]) & 0x0F) | 0x40);
  entry[16 + 8] = char((quint8(entry[16 + 8]) & 0x3F) | 0x80);
  putLittle(entry, 32, quint64(first), 8);
  putLittle(entry, 40, quint64(first + volumeSize / sector - 1), 8);
  const QString name = QStringLiteral("CIDATA");
  for (qsizetype index = 0; index < name.size(); ++index) putLittle(entry, 56 + 2 * index, name[index].unicode(), 2);
  entries.replace(qsizetype(free) * entrySize, entrySize, entry);

  // Taken only after the new entry is in place, since both headers carry this checksum and their
  // own checksums cover it in turn. Any later change to `entries` would invalidate both.
  const quint32 entriesCrc = crc(entries);
  // Both headers come from the image's own, so fields not set here, such as the disk's GUID, carry
  // over. They differ in their own position, the other's position and where their entries start,
  // so each needs its own CRC, computed last.
  const auto headerFor = [&](qint64 self, qint64 other, qint64 entriesLba) {
    QByteArray made = header;
    putLittle(made, 16, 0, 4);  // the header's CRC, made over itself with this zero
    putLittle(made, 24, quint64(self), 8);
    putLittle(made, 32, quint64(other), 8);
    putLittle(made, 48, quint64(lastUsable), 8);
    putLittle(made, 72, quint64(entriesLba), 8);
    putLittle(made, 88, entriesCrc, 4);
    putLittle(made, 16, crc(QByteArrayView(made).first(headerSize)), 4);
    return made;
  };
  // The protective MBR covers the whole stick now.
  QByteArray mbr = head.first(sector).toByteArray();
  // The count leaves out the MBR's own sector and stops at the field's 32-bit maximum on larger
  // sticks.
  putLittle(mbr, 446 + 12, quint64(std::min<qint64>(sectors - 1, 0xFFFFFFFFLL)), 4);
  const qint64 backupEntries = sectors - 1 - entrySectors;
  return CidataPlacement{first * sector,
                         {{0, mbr},
                          {sector, headerFor(1, sectors - 1, 2)},
                          {2 * sector, entries},
                          {backupEntries * sector, entries},
                          {(sectors - 1) * sector, headerFor(sectors - 1, 1, backupEntries)}}};
}

}  // namespace

std::variant<CidataPlacement, CidataPlacementProblem> placeCidata(QByteArrayView head, qint64 imageSize, qint64 stickSize,
                                                                  qint64 volumeSize) {
  // The length test comes first so that the reads below stay inside `head`. GPT is tried before
  // MBR because a GPT disk carries the 0xAA55 mark as well.
  if (head.size() < 2 * sector || littleEndian(head, 510, 2) != 0xAA55) return CidataPlacementProblem::noTable;
  if (head.sliced(sector, 8) == QByteArrayView("EFI PART")) return placeInGpt(head, stickSize, volumeSize);
  // A protective MBR without its GPT is no table to trust.
  if (quint8(head[446 + 4]) == 0xEE) return CidataPlacementProblem::noTable;
  return placeInMbr(head, imageSize, stickSize, volumeSize);
}

}  // namespace quorvel
