// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ByteRanges.h"
#include "core/images/FileSystemUseDoubt.h"

#include <QIODevice>

#include <variant>

namespace quorvel {

// What a FAT12/16/32 file system of `size` bytes at `offset` in `image`
// uses, relative to its start: its reserved sectors, FATs and root folder,
// every cluster its first FAT doesn't mark free, and what lies past its
// last cluster. Its FAT is believed only where the file system was cleanly
// unmounted with no disk error recorded, and the chains of every file and
// folder reached from its root are whole: no cluster in them marked free,
// none in two of them, none past the last, each as long as its file.
struct FatUnknown {};  // not FAT, or unreadable: all of it is written
using FatUse = std::variant<ByteRanges, FatUnknown, UseDoubt>;
FatUse fatUse(QIODevice& image, qint64 offset, qint64 size);

}  // namespace quorvel
