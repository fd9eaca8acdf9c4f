// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel::fakes {

// Byte-level ISO 9660 pieces for what real tools won't produce: damaged
// records, extreme lengths, wrong descriptors.
namespace HandMadeIso {

constexpr qint64 block = 2048;

// One directory record; `recordLength` and `identifierLength` override the
// true values to make damaged records (-1 keeps the true value).
QByteArray record(const QByteArray& identifier, quint32 lba, quint32 size, bool isDir,
                  int recordLength = -1, int identifierLength = -1);

// The "." and ".." records that open every directory.
QByteArray selfAndParent(quint32 lba, quint32 size);

// A 2048-byte volume descriptor of `type` (1: primary) with the root record.
QByteArray volumeDescriptor(quint32 rootLba, quint32 rootSize, int type = 1,
                            const QByteArray& identifier = "CD001");

// Copies `bytes` into `image` at `offset`, growing it with zeros as needed.
void place(QByteArray& image, qint64 offset, const QByteArray& bytes);

// Writes `image` to `path`, then extends the file (sparsely) to `length`.
void writeImage(const QString& path, const QByteArray& image, qint64 length = 0);

// Rewrites the length in the UDF file entry of the one file `length` bytes
// long, and the entry's checksum and CRC with it, as a damaged image would
// carry them: the file then claims bytes its allocation doesn't map. False
// when no single entry holds that length.
bool setUdfFileLength(const QString& path, qint64 length, qint64 newLength);

}  // namespace HandMadeIso

}  // namespace quorvel::fakes
