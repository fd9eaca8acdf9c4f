// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ExtUse.h"
#include "core/images/LittleEndian.h"

#include <QFile>

#ifdef QUORVEL_HAVE_EXT2FS
#include <ext2fs/ext2fs.h>
#endif

namespace quorvel {

namespace {

// Two separate readings of an ext file system. extMetadata parses raw superblock and group
// descriptor bytes by hand and lists where each group's bitmaps and inode table lie; extUse has
// libext2fs load the block bitmap and turns its runs of set bits into byte ranges. Both begin with
// isExt's check of the magic number and give ranges relative to the file system's start. Built
// without QUORVEL_HAVE_EXT2FS, extUse answers ExtUnknown to everything, while extMetadata works as
// before.
constexpr qint64 superblock = 1024;


}  // namespace

bool isExt(QByteArrayView start) { return littleEndian(start, superblock + 0x38, 2) == 0xEF53; }

std::optional<ByteRanges> extMetadata(QByteArrayView start) {
  if (!isExt(start) || start.size() < superblock + 1024) return std::nullopt;
  const auto at = [&](qint64 offset, int width) { return littleEndian(start, superblock + offset, width); };
  const quint64 logBlockSize = at(0x18, 4);
  if (logBlockSize > 6) return std::nullopt;
  // The field is a shift, not a size: 0 gives 1 KiB, 2 gives 4 KiB, and 6, the largest let
  // through, gives 64 KiB.
  const qint64 blockSize = qint64(1024) << logBlockSize;
  const quint64 incompat = at(0x60, 4);
  const bool bits64 = incompat & 0x80;
  const bool metaBg = incompat & 0x10;
  if (metaBg) return std::nullopt;
  const quint64 blocks = at(0x04, 4) | (bits64 ? at(0x150, 4) << 32 : 0);
  const quint64 firstDataBlock = at(0x14, 4);
  const quint64 blocksPerGroup = at(0x20, 4);
  const quint64 inodesPerGroup = at(0x28, 4);
  const quint64 inodeSize = at(0x4C, 4) == 0 ? 128 : at(0x58, 2);
  const qint64 descSize = bits64 ? static_cast<qint64>(at(0xFE, 2)) : 32;
  if (blocksPerGroup == 0 || blocks <= firstDataBlock || descSize < 32 || inodeSize < 128) return std::nullopt;
  // Rounded up, so a short last group counts too: 100000 blocks from block 0 at 32768 per group
  // make 4 groups.
  const quint64 groups = (blocks - firstDataBlock + blocksPerGroup - 1) / blocksPerGroup;
  // The descriptors start in the block after the superblock's: at byte 2048 with 1 KiB blocks
  // (first data block 1), at 4096 with 4 KiB blocks (first data block 0).
  const qint64 table = static_cast<qint64>(firstDataBlock + 1) * blockSize;
  // The group count is bounded by a division first, so the product in the second test can't
  // overflow. That test then keeps every descriptor read below inside `start`.
  if (groups > static_cast<quint64>(extMetadataReach / descSize) || table + static_cast<qint64>(groups) * descSize > start.size())
    return std::nullopt;
  const qint64 tableBytes = static_cast<qint64>(inodesPerGroup * inodeSize);
  const qint64 limit = static_cast<qint64>(blocks) * blockSize;
  ByteRanges ranges;
  addRange(ranges, {0, table + static_cast<qint64>(groups) * descSize});
  for (quint64 group = 0; group < groups; ++group) {
    const qint64 desc = table + static_cast<qint64>(group) * descSize;
    const auto block = [&](qint64 low) {
      return static_cast<qint64>(littleEndian(start, desc + low, 4) | (bits64 ? littleEndian(start, desc + low + 0x20, 4) << 32 : 0));
    };
    const qint64 blockBitmap = block(0x0);
    const qint64 inodeBitmap = block(0x4);
    const qint64 inodeTable = block(0x8);
    for (const auto& [first, bytes] : {std::pair{blockBitmap, blockSize}, std::pair{inodeBitmap, blockSize}, std::pair{inodeTable, tableBytes}}) {
      // One pointer outside the file system discards the whole result: a partial list would look
      // complete to the caller.
      if (first <= 0 || first > limit / blockSize) return std::nullopt;
      addRange(ranges, {first * blockSize, std::min(bytes, limit - first * blockSize)});
    }
  }
  return ranges;
}

ExtUse extUse(const QString& image, qint64 offset, qint64 size) {
#ifdef QUORVEL_HAVE_EXT2FS
  {
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset) || !isExt(file.read(superblock + 1024))) return ExtUnknown{};
  }
  ext2_filsys fs = nullptr;
  const QByteArray options = "offset=" + QByteArray::number(offset);
  if (ext2fs_open2(QFile::encodeName(image).constData(), options.constData(), EXT2_FLAG_64BITS, 0, 0, unix_io_manager, &fs) != 0)
    return ExtUnknown{};
  // Frees the library's handle on every return from here on, the early ones included.
  struct Closer {
    ext2_filsys& fs;
    ~Closer() { ext2fs_close_free(&fs); }
  } closer{fs};
  // Asked before the bitmap is loaded: with a journal still to replay, blocks in use may be marked
  // free on disk.
  if (ext2fs_has_feature_journal_needs_recovery(fs->super) || (fs->super->s_state & EXT2_ERROR_FS) ||
      !(fs->super->s_state & EXT2_VALID_FS))
    return ExtUnclean{};
  if (ext2fs_read_block_bitmap(fs) != 0) return ExtUnknown{};
  const qint64 blockSize = fs->blocksize;
  const blk64_t first = fs->super->s_first_data_block;
  const blk64_t last = ext2fs_blocks_count(fs->super) - 1;
  if (static_cast<qint64>(last + 1) > size / blockSize) return ExtUnknown{};
  ByteRanges used;
  // The boot block and the superblock, which no bitmap covers on 1 KiB blocks.
  addRange(used, {0, static_cast<qint64>(first) * blockSize + 2048});
  // Each turn finds one run of used blocks. With blocks 5 to 9 set, `set` is 5 and `zero` is 10:
  // five blocks are added and the search goes on at 10. No set block left makes the first call
  // fail, which ends the loop.
  for (blk64_t at = first; at <= last;) {
    blk64_t set = 0;
    if (ext2fs_find_first_set_block_bitmap2(fs->block_map, at, last, &set) != 0) break;
    blk64_t zero = 0;
    // No zero up to `last` means the run reaches the end; one past it gives the run its full
    // length and stops the loop.
    if (ext2fs_find_first_zero_block_bitmap2(fs->block_map, set, last, &zero) != 0) zero = last + 1;
    addRange(used, {static_cast<qint64>(set) * blockSize, static_cast<qint64>(zero - set) * blockSize});
    at = zero;
  }
  addRange(used, {static_cast<qint64>(last + 1) * blockSize, size - static_cast<qint64>(last + 1) * blockSize});
  return used;
#else
  Q_UNUSED(image);
  Q_UNUSED(offset);
  Q_UNUSED(size);
  return ExtUnknown{};
#endif
}

}  // namespace quorvel
