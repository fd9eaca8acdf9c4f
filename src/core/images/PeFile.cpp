// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/PeFile.h"

#include "core/images/LittleEndian.h"

#include <algorithm>

namespace quorvel {

namespace {

// Every field read is at most 32 bits wide, so sums of a few stay far inside 64.
bool fits(qint64 offset, qint64 size, qint64 total) {
  return offset >= 0 && size >= 0 && offset <= total && size <= total - offset;
}

constexpr qint64 coffHeaderSize = 20;
constexpr qint64 sectionHeaderSize = 40;
constexpr qint64 symbolSize = 18;
constexpr qint64 certificateHeaderSize = 8;
constexpr int certificateDirectory = 4;

// "/37": the name's offset in the string table after the symbols; the name
// as written when it doesn't lead to one.
QByteArray sectionName(QByteArrayView file, QByteArrayView field, qint64 stringTable) {
  const qsizetype end = field.indexOf('\0');
  const QByteArrayView written = end < 0 ? field : field.first(end);
  if (!written.startsWith('/') || written.size() < 2 || stringTable < 0) return written.toByteArray();
  qint64 offset = 0;
  for (const char digit : written.sliced(1)) {
    if (digit < '0' || digit > '9') return written.toByteArray();
    offset = offset * 10 + (digit - '0');
  }
  const qint64 start = stringTable + offset;
  if (!fits(start, 1, file.size())) return written.toByteArray();
  const QByteArrayView rest = file.sliced(start);
  const qsizetype length = rest.indexOf('\0');
  return length <= 0 ? written.toByteArray() : rest.first(length).toByteArray();
}

// Entries as EDK2's image verification walks them: each within the table
// with its padding to 8 bytes, together filling it to the byte.
void readCertificates(QByteArrayView file, qint64 offset, qint64 size, PeFile& image) {
  if (size == 0) return;
  if (!fits(offset, size, file.size())) {
    image.certificatesDamaged = true;
    return;
  }
  const qint64 end = offset + size;
  qint64 position = offset;
  while (position < end) {
    const qint64 left = end - position;
    const qint64 length = left < certificateHeaderSize ? 0 : qint64(littleEndian(file, position, 4));
    const qint64 padded = (length + 7) / 8 * 8;
    if (length < certificateHeaderSize || padded > left) {
      image.certificates.clear();
      image.certificatesDamaged = true;
      return;
    }
    image.certificates.push_back({quint16(littleEndian(file, position + 4, 2)), quint16(littleEndian(file, position + 6, 2)),
                                  {position + certificateHeaderSize, length - certificateHeaderSize}});
    position += padded;
  }
}

}  // namespace

QByteArrayView PeRange::in(QByteArrayView file) const {
  return fits(offset, size, file.size()) ? file.sliced(offset, size) : QByteArrayView();
}

std::optional<PeFile> PeFile::read(QByteArrayView file) {
  const qint64 total = file.size();
  if (total < 0x40 || !file.startsWith("MZ")) return std::nullopt;
  const qint64 header = qint64(littleEndian(file, 0x3c, 4));
  if (!fits(header, 4 + coffHeaderSize, total) || file.sliced(header, 4) != QByteArrayView("PE\0\0", 4))
    return std::nullopt;
  const qint64 coff = header + 4;
  PeFile image;
  image.machine = quint16(littleEndian(file, coff, 2));
  const qint64 sectionCount = qint64(littleEndian(file, coff + 2, 2));
  const qint64 symbols = qint64(littleEndian(file, coff + 8, 4));
  const qint64 symbolCount = qint64(littleEndian(file, coff + 12, 4));
  const qint64 optionalSize = qint64(littleEndian(file, coff + 16, 2));
  const qint64 optional = coff + coffHeaderSize;
  if (optionalSize < 2 || !fits(optional, optionalSize, total)) return std::nullopt;
  const quint16 magic = quint16(littleEndian(file, optional, 2));
  if (magic != 0x10b && magic != 0x20b) return std::nullopt;
  image.pe32Plus = magic == 0x20b;
  // NumberOfRvaAndSizes, then the directories: 8 bytes each, as many as it
  // says and the optional header holds.
  const qint64 countField = optional + (image.pe32Plus ? 108 : 92);
  const qint64 directories = countField + 4;
  const qint64 sectionTable = optional + optionalSize;
  if (!fits(sectionTable, sectionCount * sectionHeaderSize, total)) return std::nullopt;

  const qint64 stringTable = symbols == 0 ? -1 : symbols + symbolCount * symbolSize;
  for (qint64 index = 0; index < sectionCount; ++index) {
    const qint64 entry = sectionTable + index * sectionHeaderSize;
    const qint64 virtualSize = qint64(littleEndian(file, entry + 8, 4));
    qint64 rawSize = qint64(littleEndian(file, entry + 16, 4));
    const qint64 rawOffset = qint64(littleEndian(file, entry + 20, 4));
    // Raw data is padded to the file alignment; what lies past the virtual
    // size is padding. A section that starts past the end has no bytes.
    if (virtualSize != 0 && virtualSize < rawSize) rawSize = virtualSize;
    PeRange data;
    if (rawOffset <= total) data = {rawOffset, std::min(rawSize, total - rawOffset)};
    image.sections.push_back({sectionName(file, file.sliced(entry, 8), stringTable), data});
  }

  if (directories + (certificateDirectory + 1) * 8 <= sectionTable &&
      littleEndian(file, countField, 4) > quint64(certificateDirectory)) {
    // Its first field is a file offset, not an address in the loaded image.
    const qint64 directory = directories + certificateDirectory * 8;
    readCertificates(file, qint64(littleEndian(file, directory, 4)), qint64(littleEndian(file, directory + 4, 4)), image);
  }
  return image;
}

const PeSection* PeFile::section(QByteArrayView name) const {
  for (const PeSection& section : sections) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

}  // namespace quorvel
