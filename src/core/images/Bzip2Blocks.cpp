// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/Bzip2Blocks.h"

#include <bzlib.h>

#include <array>

namespace quorvel {

namespace {

constexpr quint64 blockMagic = 0x314159265359ULL;
constexpr quint64 endMagic = 0x177245385090ULL;
constexpr quint64 magicMask = (1ULL << 48) - 1;
// bzip2's largest block holds 900 kB before it is compressed; one that
// compresses badly grows a little. Past this, a magic was missed or split.
constexpr qint64 longestBlockBits = qint64(2) * 1024 * 1024 * 8;

quint8 byteAt(QByteArrayView data, qint64 index) {
  return index < data.size() ? static_cast<quint8>(data[index]) : 0;
}

int bitAt(QByteArrayView data, qint64 bit) { return (byteAt(data, bit / 8) >> (7 - bit % 8)) & 1; }

// For each value of a byte, the shifts (bits 0-7 for the block magic, 8-15
// for the end magic) at which a magic starting in the byte before would
// put that value there: a magic is looked for in full only where one could be.
constexpr std::array<quint16, 256> secondBytes = [] {
  std::array<quint16, 256> table{};
  for (int shift = 0; shift < 8; ++shift) {
    table[(blockMagic >> (32 + shift)) & 0xFF] |= static_cast<quint16>(1 << shift);
    table[(endMagic >> (32 + shift)) & 0xFF] |= static_cast<quint16>(1 << (8 + shift));
  }
  return table;
}();

// The first bit at or after `fromBit` where either magic starts with all
// its 48 bits in `data`; -1 where none does.
qint64 findMagic(QByteArrayView data, qint64 fromBit) {
  const qint64 bits = static_cast<qint64>(data.size()) * 8;
  for (qint64 index = fromBit / 8; index + 1 < data.size(); ++index) {
    const quint16 shifts = secondBytes[static_cast<quint8>(data[index + 1])];
    if (shifts == 0) continue;
    quint64 word = 0;
    for (qint64 offset = 0; offset < 8; ++offset) word = (word << 8) | byteAt(data, index + offset);
    for (int shift = 0; shift < 8; ++shift) {
      if (!(shifts & (0x101 << shift))) continue;
      const qint64 at = index * 8 + shift;
      if (at < fromBit || at + 48 > bits) continue;
      const quint64 value = (word >> (16 - shift)) & magicMask;
      if (value == blockMagic || value == endMagic) return at;
    }
  }
  return -1;
}

// Appends bits to a byte array, most significant first.
class BitWriter {
public:
  explicit BitWriter(QByteArray bytes) : bytes(std::move(bytes)) {}
  void put(quint64 value, int count) {
    for (int index = count - 1; index >= 0; --index) putBit(static_cast<int>((value >> index) & 1));
  }
  void putBit(int bit) {
    if (used == 0) bytes.append('\0');
    if (bit) bytes[bytes.size() - 1] = static_cast<char>(static_cast<quint8>(bytes.back()) | (0x80 >> used));
    used = (used + 1) % 8;
  }
  QByteArray bytes;

private:
  int used = 0;
};

}  // namespace

void Bzip2Scanner::add(QByteArrayView bytes) { buffer.append(bytes); }

bool Bzip2Scanner::has(qint64 at, int count) const {
  return (at + count + 7) / 8 - base <= buffer.size();
}

quint64 Bzip2Scanner::bits(qint64 at, int count) const {
  quint64 value = 0;
  for (qint64 index = at; index < at + count; ++index) {
    value = (value << 1) | static_cast<quint64>(bitAt(buffer, index - base * 8));
  }
  return value;
}

void Bzip2Scanner::dropBefore(qint64 byte) {
  // Dropped in large steps: the buffer isn't moved for every block.
  const qint64 count = byte - base;
  if (count < buffer.size() / 2 && count < 4 * 1024 * 1024) return;
  buffer.remove(0, count);
  base = byte;
}

Bzip2Scanner::Step Bzip2Scanner::next() {
  const auto needMore = [this](const char* why) -> Step {
    if (finished) return Unexpected{QString::fromLatin1(why)};
    return NeedMore{};
  };
  for (;;) {
    switch (state) {
      case State::header: {
        if (!has(bit, 32)) return needMore("the file ends inside a stream header");
        const quint64 header = bits(bit, 32);
        const char blockLevel = static_cast<char>(header & 0xFF);
        if ((header >> 8) != 0x425A68 || blockLevel < '1' || blockLevel > '9') return Unexpected{QStringLiteral("no stream header")};
        level = blockLevel;
        combined = 0;
        bit += 32;
        state = State::blockStart;
        break;
      }
      case State::blockStart: {
        if (!has(bit, 80)) return needMore("the file ends inside a block header");
        const quint64 magic = bits(bit, 48);
        if (magic == endMagic) {
          bit += 48;
          state = State::streamCrc;
          break;
        }
        if (magic != blockMagic) return Unexpected{QStringLiteral("no block where one must start")};
        block = {bit, 0, static_cast<quint32>(bits(bit + 48, 32)), level};
        searchFrom = bit + 80;
        state = State::inBlock;
        break;
      }
      case State::inBlock: {
        const qint64 found = findMagic(buffer, searchFrom - base * 8);
        if (found < 0) {
          searchFrom = std::max(searchFrom, (base + buffer.size()) * 8 - 47);
          if (searchFrom - block.startBit > longestBlockBits) return Unexpected{QStringLiteral("a block longer than bzip2 makes")};
          return needMore("the file ends inside a block");
        }
        block.endBit = found + base * 8;
        const qint64 firstByte = block.startBit / 8;
        const qint64 endByte = (block.endBit + 7) / 8;
        Found whole{buffer.mid(firstByte - base, endByte - firstByte), block, firstByte};
        whole.block.startBit -= firstByte * 8;
        whole.block.endBit -= firstByte * 8;
        combined = ((combined << 1) | (combined >> 31)) ^ block.crc;
        bit = block.endBit;
        state = State::blockStart;
        dropBefore(bit / 8);
        return whole;
      }
      case State::streamCrc: {
        if (!has(bit, 32)) return needMore("the file ends inside a stream's CRC");
        if (bits(bit, 32) != combined) return Unexpected{QStringLiteral("a stream's CRC doesn't match its blocks'")};
        bit = (bit + 32 + 7) / 8 * 8;
        state = State::afterStream;
        break;
      }
      case State::afterStream: {
        if (!has(bit, 8)) {
          if (finished) return Ended{};
          return NeedMore{};
        }
        const quint8 first = byteAt(buffer, bit / 8 - base);
        if (first == 'B') state = State::header;
        else if (first == 0) state = State::trailing;
        else return Unexpected{QStringLiteral("what follows a stream is not bzip2 data")};
        break;
      }
      case State::trailing: {
        for (qint64 index = bit / 8 - base; index < buffer.size(); ++index) {
          if (buffer[index] != 0) return Unexpected{QStringLiteral("zeros, then more data")};
        }
        bit = (base + buffer.size()) * 8;
        dropBefore(bit / 8);
        if (finished) return Ended{};
        return NeedMore{};
      }
    }
  }
}

std::vector<Bzip2Block> findBzip2Blocks(QByteArrayView data) {
  Bzip2Scanner scanner;
  scanner.add(data);
  scanner.finish();
  std::vector<Bzip2Block> blocks;
  for (;;) {
    Bzip2Scanner::Step step = scanner.next();
    auto* found = std::get_if<Bzip2Scanner::Found>(&step);
    if (!found) return blocks;
    Bzip2Block block = found->block;
    block.startBit += found->firstByte * 8;
    block.endBit += found->firstByte * 8;
    blocks.push_back(block);
  }
}

QByteArray singleBlockStream(QByteArrayView data, const Bzip2Block& block) {
  const qint64 count = block.endBit - block.startBit;
  QByteArray bytes("BZh", 3);
  bytes.append(block.level);
  // The block's whole bytes, shifted onto the byte boundary the header ends on.
  const qint64 first = block.startBit / 8;
  const int shift = static_cast<int>(block.startBit % 8);
  const qsizetype whole = static_cast<qsizetype>(count / 8);
  const qsizetype headerSize = bytes.size();
  bytes.resize(headerSize + whole);
  for (qsizetype index = 0; index < whole; ++index) {
    const unsigned pair = (static_cast<unsigned>(byteAt(data, first + index)) << 8) | byteAt(data, first + index + 1);
    bytes[headerSize + index] = static_cast<char>((pair >> (8 - shift)) & 0xFF);
  }
  BitWriter out(std::move(bytes));
  for (qint64 bit = block.startBit + whole * 8; bit < block.endBit; ++bit) out.putBit(bitAt(data, bit));
  out.put(endMagic, 48);
  out.put(block.crc, 32);
  return out.bytes;
}

bool decodeBzip2Block(QByteArrayView data, const Bzip2Block& block, const Bzip2Sink& sink) {
  QByteArray stream = singleBlockStream(data, block);
  bz_stream decoder{};
  if (BZ2_bzDecompressInit(&decoder, 0, 0) != BZ_OK) return false;
  decoder.next_in = stream.data();
  decoder.avail_in = static_cast<unsigned>(stream.size());
  // A block holds up to 900 kB before its runs are expanded, which may make
  // it many times that: it is handed on a piece at a time.
  constexpr qsizetype step = 1024 * 1024;
  int status = BZ_OK;
  while (status == BZ_OK) {
    QByteArray piece(step, Qt::Uninitialized);
    decoder.next_out = piece.data();
    decoder.avail_out = static_cast<unsigned>(step);
    status = BZ2_bzDecompress(&decoder);
    const bool producedNothing = decoder.avail_out == static_cast<unsigned>(step);
    piece.resize(step - static_cast<qsizetype>(decoder.avail_out));
    // Content is handed on only as the library gives it; the CRC is checked
    // at the block's end, so the caller holds back judgement until then.
    if ((status == BZ_OK || status == BZ_STREAM_END) && !piece.isEmpty() && !sink(std::move(piece))) {
      status = BZ_DATA_ERROR;
      break;
    }
    // All of it taken and nothing more to give: the block ends short of its end magic.
    if (status == BZ_OK && decoder.avail_in == 0 && producedNothing) break;
  }
  BZ2_bzDecompressEnd(&decoder);
  return status == BZ_STREAM_END;
}

std::optional<QByteArray> decodeBzip2Block(QByteArrayView data, const Bzip2Block& block) {
  QByteArray content;
  const bool whole = decodeBzip2Block(data, block, [&content](QByteArray&& piece) {
    content += piece;
    return true;
  });
  if (!whole) return std::nullopt;
  return content;
}

}  // namespace quorvel
