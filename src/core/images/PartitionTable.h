// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ByteRanges.h"

#include <QByteArrayView>

#include <optional>

namespace quorvel {

// Where a disk image's partitions lie, from its MBR or GPT (GPT where both
// are there); extended MBR partitions are left out. Absent where the table
// is unreadable or its partitions overlap or run past `imageSize`: then
// nothing about them can be trusted. Empty where there is no table.
std::optional<ByteRanges> partitionsOf(QByteArrayView head, qint64 imageSize);

// How much of an image's start `partitionsOf` reads: the MBR, the GPT
// header and its 128 entries, for 512- and 4096-byte sectors.
constexpr qint64 partitionTableReach = 4096 + 4096 + 128 * 128 + 4096 * 32;

}  // namespace quorvel
