// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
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

// Follows a bzip2 file's structure as its bytes come: stream headers,
// blocks found by their magic, each stream's end with its combined CRC
// (checked against its blocks' own), and after the last stream only zeros.
// A magic inside a block's data by chance splits the block: its halves then
// fail to decode, which the caller takes as its cue to decode in one piece.
class Bzip2Scanner {
public:
  // A whole block, with the bytes that hold it; its bits count from the
  // first of `bytes`, which is the file's byte `firstByte`.
  struct Found {
    QByteArray bytes;
    Bzip2Block block;
    qint64 firstByte = 0;
  };
  struct NeedMore {};
  struct Ended {};  // every stream closed, then the file's end or zeros to it
  // Not what bzip2 writes where it was expected: damage, or a block longer
  // than any bzip2 makes (a split or missing magic).
  struct Unexpected {
    QString why;
  };
  using Step = std::variant<Found, NeedMore, Ended, Unexpected>;

  void add(QByteArrayView bytes);
  // No more bytes will come.
  void finish() { finished = true; }
  Step next();

private:
  enum class State { header, blockStart, inBlock, streamCrc, afterStream, trailing };

  bool has(qint64 bit, int count) const;
  quint64 bits(qint64 bit, int count) const;
  void dropBefore(qint64 byte);

  QByteArray buffer;
  qint64 base = 0;  // the file's byte held at buffer[0]
  qint64 bit = 0;   // where the state applies, in the file's bits
  qint64 searchFrom = 0;
  State state = State::header;
  Bzip2Block block;
  char level = '9';
  quint32 combined = 0;
  bool finished = false;
};

// The blocks of every stream in `data` (whole streams, one after another),
// in order, up to where it stops being bzip2.
std::vector<Bzip2Block> findBzip2Blocks(QByteArrayView data);

// `block` as a stream of its own: the header, the block's bits, the end
// magic and, as the stream's combined CRC, the block's own (which is what
// bzip2 computes for a stream of one block), padded to a whole byte.
QByteArray singleBlockStream(QByteArrayView data, const Bzip2Block& block);

// Decodes `block` on its own, handing its content to `sink` piece by piece
// as the library gives it; true when it decoded whole and its CRC held.
// False from `sink` stops it (and it returns false).
using Bzip2Sink = std::function<bool(QByteArray&& piece)>;
bool decodeBzip2Block(QByteArrayView data, const Bzip2Block& block, const Bzip2Sink& sink);

// The block's content in one piece; absent when it doesn't decode.
std::optional<QByteArray> decodeBzip2Block(QByteArrayView data, const Bzip2Block& block);

}  // namespace quorvel
