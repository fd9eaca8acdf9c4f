// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace quorvel {

// One block of a bzip2 stream, by bit offsets into the compressed bytes:
// bzip2's blocks are independent but not byte-aligned, so decoders that
// work on several at once find them by their 48-bit magic.
struct Bzip2Block {
  qint64 startBit = 0;  // its magic's first bit
  qint64 endBit = 0;    // the next block's magic, or the stream's end magic
  quint32 crc = 0;      // its own CRC, as the block records it
  char level = '9';     // its stream's block size, '1' to '9'

  friend bool operator==(const Bzip2Block&, const Bzip2Block&) = default;
};

// The blocks of every stream in `data` (whole streams, one after another),
// in order. A magic found inside a block's data by chance splits it: the
// split halves then fail to decode, and their CRCs, where they don't, catch it.
std::vector<Bzip2Block> findBzip2Blocks(QByteArrayView data);

// `block` as a stream of its own: the header, the block's bits, the end
// magic and, as the stream's combined CRC, the block's own (which is what
// bzip2 computes for a stream of one block), padded to a whole byte.
QByteArray singleBlockStream(QByteArrayView data, const Bzip2Block& block);

// The block's content, decoded on its own and checked against its CRC by
// the library; absent when it doesn't decode (damage, or a split block).
std::optional<QByteArray> decodeBzip2Block(QByteArrayView data, const Bzip2Block& block);

}  // namespace quorvel
