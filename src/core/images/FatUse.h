// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ByteRanges.h"

#include <QByteArrayView>
#include <QFile>

#include <optional>

namespace quorvel {

// What a FAT12/16/32 file system of `size` bytes at `offset` in `image`
// uses, relative to its start: its reserved sectors, FATs and root folder,
// every cluster its first FAT doesn't mark free, and what lies past its
// last cluster. Absent where it isn't FAT or can't be read.
std::optional<ByteRanges> fatUse(QFile& image, qint64 offset, qint64 size);

}  // namespace quorvel
