// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ByteRanges.h"

#include <QString>

#include <optional>

namespace quorvel {

// What of a plain disk image must be written, by what its file systems say
// they use: only what an ext2/3/4 or FAT file system marks free is left out;
// its partition table, the space between partitions and every partition
// Quorvel can't read are written whole. Absent where nothing can be left out.
std::optional<ByteRanges> fileSystemUse(const QString& image);

}  // namespace quorvel
