// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

// One piece of a file on its volume: `length` bytes from `fileOffset` in the
// file lie from `volumeOffset` on the volume.
struct FileExtent {
  qint64 fileOffset = 0;
  qint64 volumeOffset = 0;
  qint64 length = 0;

  friend bool operator==(const FileExtent&, const FileExtent&) = default;
};

// Reads `length` bytes of the volume from `offset`; fewer when it can't.
using ReadVolume = std::function<QByteArray(qint64 offset, qint64 length)>;

// Where the file `rel` ("/" between names, matched without case, long names
// or short) lies on a FAT32 volume, by its boot sector, directories and
// allocation table: its pieces in file order, as far as its cluster chain
// goes (none for an empty file). Absent when the volume isn't FAT32, the
// file isn't there, or a chain on the way is damaged (a loop, a free or bad
// cluster, a number past the volume).
std::optional<QList<FileExtent>> fatFileExtents(const ReadVolume& read, const QString& rel);

// Where on the volume the byte `at` of the file lies; absent beyond its pieces.
std::optional<qint64> volumeOffsetOf(const QList<FileExtent>& extents, qint64 at);

}  // namespace quorvel
