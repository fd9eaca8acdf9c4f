// SPDX-License-Identifier: GPL-3.0-or-later
#include "HandMadeIso.h"

#include <QFile>
#include <QtEndian>

namespace quorvel::fakes::HandMadeIso {

namespace {

// Builds ISO 9660 structures as byte arrays: record makes the directory records that selfAndParent
// and volumeDescriptor are composed of, place puts pieces at byte offsets in an image, and
// writeImage stores the result. Offsets are bytes while records hold block numbers, so a piece at
// block n goes to n * 2048. setUdfFileLength stands apart and patches an image file already on
// disk.
void putBothEndian32(QByteArray& bytes, int offset, quint32 value) {
  for (int index = 0; index < 4; ++index) {
    // Little-endian in the first four bytes, big-endian in the last four: 2048 (0x800) becomes 00
    // 08 00 00 00 00 08 00.
    bytes[offset + index] = static_cast<char>((value >> (8 * index)) & 0xff);
    bytes[offset + 7 - index] = static_cast<char>((value >> (8 * index)) & 0xff);
  }
}

}  // namespace

QByteArray record(const QByteArray& identifier, quint32 lba, quint32 size, bool isDir, int recordLength,
                  int identifierLength) {
  // 33 fixed bytes come before the identifier: one of 10 bytes gives 43, padded to 44. The
  // overrides change only the stored length bytes, never the size of the array returned.
  int trueLength = 33 + static_cast<int>(identifier.size());
  trueLength += trueLength % 2;  // padded to an even length
  QByteArray bytes(trueLength, '\0');
  bytes[0] = static_cast<char>(recordLength >= 0 ? recordLength : trueLength);
  putBothEndian32(bytes, 2, lba);
  putBothEndian32(bytes, 10, size);
  bytes[25] = static_cast<char>(isDir ? 2 : 0);
  bytes[32] = static_cast<char>(identifierLength >= 0 ? identifierLength : identifier.size());
  bytes.replace(33, identifier.size(), identifier);
  return bytes;
}

QByteArray selfAndParent(quint32 lba, quint32 size) {
  // Identifiers are the single bytes 0 and 1, not dots. Both records name the same extent, as in a
  // root directory, which is its own parent.
  return record(QByteArray(1, '\0'), lba, size, true) + record(QByteArray(1, '\1'), lba, size, true);
}

QByteArray volumeDescriptor(quint32 rootLba, quint32 rootSize, int type, const QByteArray& identifier) {
  QByteArray bytes(block, '\0');
  bytes[0] = static_cast<char>(type);
  // The identifier must have five bytes: a shorter one would shrink the array and shift what
  // follows.
  bytes.replace(1, 5, identifier.left(5));
  bytes[6] = 1;
  // The one-byte identifier makes this record exactly 34 bytes, so the block keeps its size.
  bytes.replace(156, 34, record(QByteArray(1, '\0'), rootLba, rootSize, true));
  return bytes;
}

void place(QByteArray& image, qint64 offset, const QByteArray& bytes) {
  if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size(), '\0');
  image.replace(offset, bytes.size(), bytes);
}

void writeImage(const QString& path, const QByteArray& image, qint64 length) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
  file.write(image);
  // A length within the image, such as the default 0, cuts nothing off.
  if (length > image.size()) file.resize(length);
}

namespace {

// CRC-ITU-T (polynomial 0x1021, start 0), as UDF's descriptor tags use it.
quint16 udfCrc(const char* data, qint64 size) {
  quint16 crc = 0;
  for (qint64 index = 0; index < size; ++index) {
    crc ^= static_cast<quint16>(static_cast<quint8>(data[index]) << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<quint16>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

}  // namespace

bool setUdfFileLength(const QString& path, qint64 length, qint64 newLength) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return false;
  QByteArray image = file.readAll();
  qint64 found = -1;
  constexpr int informationLength = 56;  // in a file entry (tag 261) and an extended one (266)
  for (qint64 offset = 0; offset + block <= image.size(); offset += block) {
    const char* entry = image.constData() + offset;
    const quint16 tag = qFromLittleEndian<quint16>(entry);
    if ((tag != 261 && tag != 266) || qFromLittleEndian<quint64>(entry + informationLength) != quint64(length)) continue;
    // A second match gives up before anything is written, so an ambiguous image stays untouched.
    if (found >= 0) return false;
    found = offset;
  }
  if (found < 0) return false;
  char* entry = image.data() + found;
  qToLittleEndian<quint64>(quint64(newLength), entry + informationLength);
  // The order matters: the CRC covers the new length, and the tag checksum covers the CRC. The
  // checksum sums the 16 tag bytes except byte 4, where it is stored itself.
  const quint16 crcLength = qFromLittleEndian<quint16>(entry + 10);
  qToLittleEndian<quint16>(udfCrc(entry + 16, crcLength), entry + 8);
  quint8 checksum = 0;
  for (int index = 0; index < 16; ++index)
    if (index != 4) checksum = static_cast<quint8>(checksum + static_cast<quint8>(entry[index]));
  entry[4] = static_cast<char>(checksum);
  file.seek(found);
  return file.write(entry, block) == block;
}

}  // namespace quorvel::fakes::HandMadeIso
