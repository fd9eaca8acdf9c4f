// SPDX-License-Identifier: GPL-3.0-or-later
#include "HandMadeIso.h"

#include <QFile>

namespace quorvel::fakes::HandMadeIso {

namespace {

void putBothEndian32(QByteArray& bytes, int offset, quint32 value) {
  for (int index = 0; index < 4; ++index) {
    bytes[offset + index] = static_cast<char>((value >> (8 * index)) & 0xff);
    bytes[offset + 7 - index] = static_cast<char>((value >> (8 * index)) & 0xff);
  }
}

}  // namespace

QByteArray record(const QByteArray& identifier, quint32 lba, quint32 size, bool isDir, int recordLength,
                  int identifierLength) {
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
  return record(QByteArray(1, '\0'), lba, size, true) + record(QByteArray(1, '\1'), lba, size, true);
}

QByteArray volumeDescriptor(quint32 rootLba, quint32 rootSize, int type, const QByteArray& identifier) {
  QByteArray bytes(block, '\0');
  bytes[0] = static_cast<char>(type);
  bytes.replace(1, 5, identifier.left(5));
  bytes[6] = 1;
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
  if (length > image.size()) file.resize(length);
}

}  // namespace quorvel::fakes::HandMadeIso
