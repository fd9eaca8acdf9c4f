// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ByteRanges.h"
#include "core/images/FileSystemUseDoubt.h"

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// Whether an ext2/3/4 superblock starts `start`, a file system's first bytes.
bool isExt(QByteArrayView start);

// How far into an ext file system `extMetadata` may need to read: the
// superblock and the group descriptors of file systems up to a few TiB.
constexpr qint64 extMetadataReach = 4 * 1024 * 1024;

// Each group's bitmaps and inode table, relative to the file system's start,
// from its superblock and group descriptors. A block map may leave these out
// where the image holds zeros, though the file system's flags may promise
// zeroed inode tables: they are written whatever the map says. Absent where
// the descriptors can't be read from `start` (too short, meta_bg).
std::optional<ByteRanges> extMetadata(QByteArrayView start);

// What an ext file system in a plain image uses, by its block bitmaps
// (libext2fs). Relative to its start, its own end to `size` counted as used.
// Its bitmaps are believed only where it was cleanly unmounted with no errors
// and no journal to replay, and every block its inodes hold is marked used.
struct ExtUnknown {};  // not ext: all of it is written
using ExtUse = std::variant<ByteRanges, ExtUnknown, UseDoubt>;
ExtUse extUse(const QString& image, qint64 offset, qint64 size);

}  // namespace quorvel
