// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ISO9660.h"

#include <QFile>
#include <QList>

#include <algorithm>

namespace quorvel {

namespace {

// Finds files and boot images inside an ISO 9660 image by following its on-disk records. A path
// lookup starts at the volume descriptor in sector 16, takes the root folder's place from it and
// lists one folder per path piece; a boot lookup goes from sector 17 to the boot catalog and picks
// an entry by platform. Both get their bytes through `read`, which seeks the shared handle first,
// so no lookup depends on where the last one stopped. Opening checks no format: each lookup tests
// the descriptor it needs and answers absent, or false, when it doesn't fit.
qint64 le32(const QByteArray& data, qsizetype offset) {
  const auto byte = [&](qsizetype index) {
    return static_cast<qint64>(static_cast<unsigned char>(data[offset + index]));
  };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// Lower case, version suffix cut at the first ";", then one final "." dropped.
QString normalisedName(const QByteArray& identifier) {
  QString name = QString::fromUtf8(identifier).toLower();
  // "README.;1" becomes "readme.;1", then "readme.", then "readme"; the dot can only be seen as
  // final once the version is gone.
  const qsizetype semicolon = name.indexOf(u';');
  if (semicolon >= 0) name.truncate(semicolon);
  if (name.endsWith(u'.')) name.chop(1);
  return name;
}

}  // namespace

ISO9660::ISO9660(std::shared_ptr<QIODevice> handle) : fh(std::move(handle)) {}

ISO9660 ISO9660::open(std::shared_ptr<QIODevice> device) { return ISO9660(std::move(device)); }

std::optional<ISO9660> ISO9660::open(const QString& path) {
  auto handle = std::make_shared<QFile>(path);
  // Unbuffered, so each read fetches exactly what the lookup asks for.
  if (!handle->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
  return ISO9660(std::move(handle));
}

// Copies share the handle, so this ends reading for them too: `read` finds it closed and answers
// absent.
void ISO9660::close() {
  if (fh) fh->close();
}

namespace {

// Reads from the highest byte down, so bytes 40 0B give 0x0B40, or 2880. The caller makes sure
// that `at + width` lies within the data.
quint64 little(const QByteArray& bytes, qsizetype at, int width) {
  quint64 value = 0;
  for (int index = width - 1; index >= 0; --index) value = value << 8 | static_cast<quint8>(bytes[at + index]);
  return value;
}

constexpr quint8 biosPlatform = 0x00;
constexpr quint8 efiPlatform = 0xEF;
constexpr quint8 bootable = 0x88;

}  // namespace

std::optional<QByteArray> ISO9660::bootCatalog() const {
  // The boot record volume descriptor is the 17th sector (El Torito, 2.0).
  const auto record = read(17 * 2048, 2048);
  // 0x4B bytes are the least that hold the catalog's sector number, four bytes at 0x47.
  if (!record || record->size() < 0x4B || record->at(0) != 0 || record->mid(1, 5) != "CD001" ||
      !record->mid(7, 23).startsWith("EL TORITO SPECIFICATION"))
    return std::nullopt;
  const auto catalog = read(static_cast<qint64>(little(*record, 0x47, 4)) * 2048, 2048);
  // The first 64 bytes are the validation entry, which starts with 1, and the default entry.
  // `bootEntries` reads both without checking the size again.
  if (!catalog || catalog->size() < 64 || catalog->at(0) != 1) return std::nullopt;
  return catalog;
}

QList<ISO9660::BootEntry> ISO9660::bootEntries(const QByteArray& catalog) {
  // The default entry's platform is the validation entry's; each section
  // header names the platform of the entries after it.
  QList<BootEntry> found;
  if (static_cast<quint8>(catalog.at(32)) == bootable) found.append({static_cast<quint8>(catalog.at(1)), 32});
  for (qsizetype at = 64; at + 32 <= catalog.size();) {
    const quint8 header = static_cast<quint8>(catalog.at(at));
    if (header != 0x90 && header != 0x91) break;
    const quint8 platform = static_cast<quint8>(catalog.at(at + 1));
    const qsizetype count = static_cast<qsizetype>(little(catalog, at + 2, 2));
    // Entries follow their header in steps of 32 bytes. With a header at 64 and a count of 2 they
    // lie at 96 and 128, and the next header at 160. The count comes from the image, so an entry
    // must also end within the catalog.
    for (qsizetype entry = 0; entry < count && at + 32 * (entry + 2) <= catalog.size(); ++entry) {
      const qsizetype place = at + 32 * (entry + 1);
      if (static_cast<quint8>(catalog.at(place)) == bootable) found.append({platform, place});
    }
    // 0x91 marks the last section header, 0x90 one with more after it.
    if (header == 0x91) break;
    at += 32 * (count + 1);
  }
  return found;
}

bool ISO9660::biosBootEntry() const {
  const auto catalog = bootCatalog();
  if (!catalog) return false;
  const QList<BootEntry> entries = bootEntries(*catalog);
  return std::any_of(entries.begin(), entries.end(), [](const BootEntry& entry) { return entry.platform == biosPlatform; });
}

std::optional<QByteArray> ISO9660::efiBootImage() const {
  const auto catalog = bootCatalog();
  if (!catalog) return std::nullopt;
  const QList<BootEntry> entries = bootEntries(*catalog);
  const auto efi = std::find_if(entries.begin(), entries.end(), [](const BootEntry& entry) { return entry.platform == efiPlatform; });
  if (efi == entries.end()) return std::nullopt;
  const qsizetype found = efi->place;
  const qint64 start = static_cast<qint64>(little(*catalog, found + 8, 4)) * 2048;
  qint64 size = static_cast<qint64>(little(*catalog, found + 6, 2)) * 512;
  // Many images give 0 or 1 sector for a big image: its FAT says its size.
  if (size <= 512) {
    const auto boot = read(start, 512);
    if (!boot || boot->size() < 512) return std::nullopt;
    // The 16-bit sector count at 19 is 0 when the volume needs the 32-bit one at 32. The bytes per
    // sector are at 11: 2880 sectors of 512 bytes make 1474560.
    qint64 sectors = static_cast<qint64>(little(*boot, 19, 2));
    if (sectors == 0) sectors = static_cast<qint64>(little(*boot, 32, 4));
    size = sectors * static_cast<qint64>(little(*boot, 11, 2));
  }
  if (size <= 0 || size > fileLimit) return std::nullopt;
  return read(start, size);
}

// May return fewer bytes than asked, even none, without being absent: in a file of 5000 bytes,
// 2048 bytes at 4096 give 904. Callers that index into the result check its size first.
std::optional<QByteArray> ISO9660::read(qint64 offset, qint64 count) const {
  if (!fh || !fh->isOpen() || !fh->seek(offset)) return std::nullopt;
  // Never allocate past the end of the file, whatever a record claims; a
  // block device tells Qt no size, and callers bound what they ask there.
  const qint64 available = fh->size() > 0 ? fh->size() - offset : count;
  const qint64 wanted = std::max<qint64>(0, std::min(count, available));
  QByteArray bytes(static_cast<qsizetype>(wanted), Qt::Uninitialized);
  qint64 total = 0;
  while (total < wanted) {
    const qint64 got = fh->read(bytes.data() + total, wanted - total);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    total += got;
  }
  bytes.truncate(static_cast<qsizetype>(total));
  return bytes;
}

QList<ISO9660::Entry> ISO9660::entries(qint64 block, qint64 length) const {
  QList<Entry> found;
  // The length comes from the image, so the limit bounds what one listing can allocate.
  if (length == 0 || length >= directoryLimit) return found;
  const auto data = read(block * sector, length);
  if (!data) return found;
  const qsizetype end = data->size();
  qsizetype position = 0;
  while (position < end) {
    const int recordLength = static_cast<unsigned char>((*data)[position]);
    if (recordLength == 0) {
      // The rest of this block is padding; records go on in the next one.
      position = (position / 2048 + 1) * 2048;
      continue;
    }
    // A record has 33 fixed bytes and at least one of name. When one is shorter or runs past the
    // data, the place of the next is unknown, and the entries found so far are returned.
    if (recordLength < 34 || position + recordLength > end) break;
    const QByteArray record = data->mid(position, recordLength);
    const int identifierLength = static_cast<unsigned char>(record[32]);
    if (33 + identifierLength > recordLength) {
      position += recordLength;
      continue;
    }
    const QByteArray identifier = record.mid(33, identifierLength);
    // A folder's first two records name itself and its parent with a single byte, 0 or 1.
    const bool selfOrParent = identifierLength == 1 && (identifier[0] == '\0' || identifier[0] == '\1');
    if (!selfOrParent) {
      found.append(Entry{normalisedName(identifier), le32(record, 2), le32(record, 10),
                         (static_cast<unsigned char>(record[25]) & 2) != 0});
    }
    position += recordLength;
  }
  return found;
}

std::optional<QString> ISO9660::volumeId() const {
  const auto descriptor = read(16 * sector, sector);
  if (!descriptor || descriptor->size() != 2048 || static_cast<unsigned char>((*descriptor)[0]) != 1 ||
      descriptor->mid(1, 5) != "CD001")
    return std::nullopt;
  return QString::fromLatin1(descriptor->mid(40, 32)).trimmed();
}

std::optional<QByteArray> ISO9660::file(const QString& path) const {
  const auto descriptor = read(16 * sector, sector);
  if (!descriptor || descriptor->size() != 2048) return std::nullopt;
  if (static_cast<unsigned char>((*descriptor)[0]) != 1) return std::nullopt;
  if (QString::fromUtf8(descriptor->mid(1, 5)) != QStringLiteral("CD001")) return std::nullopt;
  // The root folder's own record, laid out like those in `entries`: first block at 2, length in
  // bytes at 10.
  const QByteArray root = descriptor->mid(156, 34);
  qint64 block = le32(root, 2);
  qint64 length = le32(root, 10);

  // Lower case to match `normalisedName`; empty pieces go, so "/EFI//Boot" gives "efi" and "boot".
  // A version suffix in `path` would match nothing, since listed names have lost theirs.
  const QStringList pieces = path.toLower().split(u'/', Qt::SkipEmptyParts);
  if (pieces.isEmpty()) return std::nullopt;
  for (qsizetype index = 0; index < pieces.size(); ++index) {
    const QList<Entry> listing = entries(block, length);
    const auto match = std::find_if(listing.begin(), listing.end(),
                                    [&](const Entry& entry) { return entry.name == pieces[index]; });
    if (match == listing.end()) return std::nullopt;
    if (index + 1 == pieces.size()) {
      // The last piece must be a file below the limit; each piece before it must be a folder,
      // whose block and length the next round lists.
      if (match->isDir || match->size >= fileLimit) return std::nullopt;
      return read(match->lba * sector, match->size);
    }
    if (!match->isDir) return std::nullopt;
    block = match->lba;
    length = match->size;
  }
  return std::nullopt;
}

}  // namespace quorvel
