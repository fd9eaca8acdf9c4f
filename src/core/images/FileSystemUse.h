// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ByteRanges.h"
#include "core/images/FileSystemUseDoubt.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

// A partition whose file system Quorvel reads but doesn't believe: written whole.
struct DoubtedPartition {
  int number = 0;  // 1 for the first on the disk; 0 for a file system without a table
  UseDoubt doubt = UseDoubt::extNotClean;

  friend bool operator==(const DoubtedPartition&, const DoubtedPartition&) = default;
};

// What of a plain disk image must be written, by what its file systems say
// they use: only what a consistent ext2/3/4 or FAT file system marks free is
// left out; its partition table, the space between partitions and every
// partition Quorvel can't read or doesn't believe are written whole. `used`
// is absent where nothing can be left out.
struct FileSystemUse {
  std::optional<ByteRanges> used;
  std::vector<DoubtedPartition> doubted;

  friend bool operator==(const FileSystemUse&, const FileSystemUse&) = default;
};
FileSystemUse fileSystemUse(const QString& image);

}  // namespace quorvel
