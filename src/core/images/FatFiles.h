// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QIODevice;

namespace quorvel {

// One piece of a file on its volume: `length` bytes from `fileOffset` in the
// file lie from `volumeOffset` on the volume.
struct FileExtent {
  qint64 fileOffset = 0;
  qint64 volumeOffset = 0;
  qint64 length = 0;

  friend bool operator==(const FileExtent&, const FileExtent&) = default;
};

// Where on the volume the byte `at` of a file lies; absent beyond its pieces.
std::optional<qint64> volumeOffsetOf(const QList<FileExtent>& extents, qint64 at);

// A small read-only reader of a FAT12/16/32 volume: fetches the whole content
// of one small file by path, as a firmware finds its loader there. Names
// match without regard to case, by their long name or their 8.3 name; "/"
// between names. Nothing the volume says is trusted: a damaged chain, folder
// or size reads absent. Files of 32 MiB or more are refused.
// One thread at a time: a reader on a device moves its shared position.
class FatFiles {
public:
  // A reader on the `size` bytes at `offset` in the open, seekable `device`
  // (a partition in a disk image); absent where they aren't a whole FAT volume.
  static std::optional<FatFiles> open(std::shared_ptr<QIODevice> device, qint64 offset, qint64 size);

  // A reader on a volume held in memory whole (an El Torito UEFI boot image).
  static std::optional<FatFiles> open(QByteArray volume);

  // The whole content of the file at `path`, or absent.
  std::optional<QByteArray> file(const QString& path) const;

  // Where the file at `path` lies on the volume, its pieces in file order,
  // whatever its size (none for an empty file); absent where it isn't there
  // or its chain is damaged. Where a write to it failed, the stick is probed.
  std::optional<QList<FileExtent>> extents(const QString& path) const;

  // Whether `path`, at least one name, is a file or a folder; its content isn't read.
  bool exists(const QString& path) const;

  // The names in the folder at `path` ("" for the root) as the volume spells
  // them, long names where there are any, in the folder's order; absent where
  // it isn't a folder that can be read whole.
  std::optional<QStringList> folder(const QString& path) const;

  static constexpr qint64 fileLimit = 32 * 1024 * 1024;
  // 65,536 entries, the most a FAT folder may hold.
  static constexpr qint64 folderLimit = 65536 * 32;

private:
  struct Volume;

  explicit FatFiles(std::shared_ptr<const Volume> volume);

  std::shared_ptr<const Volume> volume;  // copies of the reader share it
};

}  // namespace quorvel
