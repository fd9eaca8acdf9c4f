// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/Bzip2Blocks.h"

#include <bzlib.h>

namespace quorvel {

namespace {

constexpr quint64 blockMagic = 0x314159265359ULL;
constexpr quint64 endMagic = 0x177245385090ULL;
constexpr quint64 magicMask = (1ULL << 48) - 1;

int bitAt(QByteArrayView data, qint64 bit) {
  return (static_cast<quint8>(data[bit / 8]) >> (7 - bit % 8)) & 1;
}

// Appends bits to a byte array, most significant first.
class BitWriter {
public:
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

std::vector<Bzip2Block> findBzip2Blocks(QByteArrayView data) {
  std::vector<Bzip2Block> blocks;
  const qint64 bits = static_cast<qint64>(data.size()) * 8;
  quint64 window = 0;
  char level = '9';
  bool inBlock = false;
  for (qint64 bit = 0; bit < bits; ++bit) {
    window = ((window << 1) | static_cast<quint64>(bitAt(data, bit))) & magicMask;
    // A stream's header, byte-aligned: "BZh" and its level.
    if (bit % 8 == 7 && bit >= 31 && !inBlock) {
      const qsizetype byte = static_cast<qsizetype>(bit / 8) - 3;
      if (data[byte] == 'B' && data[byte + 1] == 'Z' && data[byte + 2] == 'h' && data[byte + 3] >= '1' && data[byte + 3] <= '9')
        level = data[byte + 3];
    }
    if (bit < 47) continue;
    const qint64 start = bit - 47;
    if (window == blockMagic || window == endMagic) {
      if (inBlock) blocks.back().endBit = start;
      inBlock = window == blockMagic;
      if (inBlock && start + 48 + 32 <= bits) {
        quint32 crc = 0;
        for (qint64 crcBit = start + 48; crcBit < start + 80; ++crcBit) crc = (crc << 1) | static_cast<quint32>(bitAt(data, crcBit));
        blocks.push_back({start, bits, crc, level});
      }
    }
  }
  return blocks;
}

QByteArray singleBlockStream(QByteArrayView data, const Bzip2Block& block) {
  BitWriter out;
  for (const char byte : QByteArrayView("BZh", 3)) out.put(static_cast<quint8>(byte), 8);
  out.put(static_cast<quint8>(block.level), 8);
  for (qint64 bit = block.startBit; bit < block.endBit; ++bit) out.putBit(bitAt(data, bit));
  out.put(endMagic, 48);
  out.put(block.crc, 32);
  return out.bytes;
}

std::optional<QByteArray> decodeBzip2Block(QByteArrayView data, const Bzip2Block& block) {
  QByteArray stream = singleBlockStream(data, block);
  bz_stream decoder{};
  if (BZ2_bzDecompressInit(&decoder, 0, 0) != BZ_OK) return std::nullopt;
  decoder.next_in = stream.data();
  decoder.avail_in = static_cast<unsigned>(stream.size());
  QByteArray out;
  int status = BZ_OK;
  // A block holds up to 900 kB before its runs are expanded, which may make it many times that.
  constexpr qsizetype step = 1024 * 1024;
  while (status == BZ_OK) {
    const qsizetype used = out.size();
    out.resize(used + step);
    decoder.next_out = out.data() + used;
    decoder.avail_out = static_cast<unsigned>(step);
    status = BZ2_bzDecompress(&decoder);
    const bool producedNothing = decoder.avail_out == static_cast<unsigned>(step);
    out.resize(used + step - static_cast<qsizetype>(decoder.avail_out));
    // All of it taken and nothing more to give: the block ends short of its end magic.
    if (status == BZ_OK && decoder.avail_in == 0 && producedNothing) break;
  }
  BZ2_bzDecompressEnd(&decoder);
  if (status != BZ_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace quorvel
