// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ExtUse.h"
#include "core/images/LittleEndian.h"

#include <QFile>

#include <vector>

#ifdef QUORVEL_HAVE_EXT2FS
#include <ext2fs/ext2fs.h>
#endif

namespace quorvel {

namespace {

// Works out which bytes of an ext file system in a disk image are in use, as ranges counted from
// the file system's start. `extMetadata` does it for the metadata alone, reading the superblock
// and group descriptors from raw bytes. `extUse` goes through libext2fs: it turns down a file
// system whose state or inodes cast doubt on the block bitmap, then makes each run of set bits a
// range.
constexpr qint64 superblock = 1024;

#ifdef QUORVEL_HAVE_EXT2FS
bool markedUsed(ext2_filsys fs, blk64_t block) {
  // The bounds come first because the bitmap covers no other blocks. A block number outside them
  // counts as not marked, so a wild pointer shows up as a disagreement.
  return block >= fs->super->s_first_data_block && block < ext2fs_blocks_count(fs->super) &&
         ext2fs_test_block_bitmap2(fs->block_map, block);
}

int checkBlock(ext2_filsys fs, blk64_t* block, e2_blkcnt_t, blk64_t, int, void* data) {
  if (markedUsed(fs, *block)) return 0;
  *static_cast<bool*>(data) = true;
  // One free block settles it, so the walk stops here.
  return BLOCK_ABORT;
}

// Whether a block an inode in use holds (its data, its extent tree or
// indirect blocks, its extended attributes) is marked free: a bitmap freed
// by hand, or one a crash left behind its inodes.
std::optional<UseDoubt> inodesDisagree(ext2_filsys fs) {
  ext2_inode_scan scan = nullptr;
  if (ext2fs_open_inode_scan(fs, 0, &scan) != 0) return UseDoubt::extUnreadable;
  struct Closer {
    ext2_inode_scan scan;
    ~Closer() { ext2fs_close_inode_scan(scan); }
  } closer{scan};
  const int inodeSize = EXT2_INODE_SIZE(fs->super);
  std::vector<char> record(std::max<std::size_t>(inodeSize, sizeof(ext2_inode_large)));
  auto* inode = reinterpret_cast<ext2_inode*>(record.data());
  // ext2fs_block_iterate3 wants three blocks of scratch space, for the levels of indirect blocks.
  std::vector<char> blocks(3 * fs->blocksize);
  for (;;) {
    ext2_ino_t number = 0;
    if (ext2fs_get_next_inode_full(scan, &number, inode, inodeSize) != 0) return UseDoubt::extUnreadable;
    // Inode number 0 is the scan's end: no inode disagreed.
    if (number == 0) return std::nullopt;
    // An inode without links is not in use, so blocks its record still names may rightly be free.
    if (inode->i_links_count == 0) continue;
    const blk64_t attributes = ext2fs_file_acl_block(fs, inode);
    if (attributes != 0 && !markedUsed(fs, attributes)) return UseDoubt::extBitmaps;
    // Device nodes and short symbolic links keep other things where block numbers would be, so
    // they aren't walked. Their attribute block was checked above, as they can have one too.
    if (!ext2fs_inode_has_valid_blocks2(fs, inode)) continue;
    bool free = false;
    // BLOCK_ABORT from `checkBlock` is not an error here, so `free` has to be looked at
    // separately.
    if (ext2fs_block_iterate3(fs, number, BLOCK_FLAG_READ_ONLY, blocks.data(), checkBlock, &free) != 0)
      return UseDoubt::extUnreadable;
    if (free) return UseDoubt::extBitmaps;
  }
}
#endif

}  // namespace

bool isExt(QByteArrayView start) { return littleEndian(start, superblock + 0x38, 2) == 0xEF53; }

std::optional<ByteRanges> extMetadata(QByteArrayView start) {
  if (!isExt(start) || start.size() < superblock + 1024) return std::nullopt;
  const auto at = [&](qint64 offset, int width) { return littleEndian(start, superblock + offset, width); };
  // The block size is stored as a shift of 1024: 2 means 4096 bytes, and 6, the largest taken,
  // 65536.
  const quint64 logBlockSize = at(0x18, 4);
  if (logBlockSize > 6) return std::nullopt;
  const qint64 blockSize = qint64(1024) << logBlockSize;
  const quint64 incompat = at(0x60, 4);
  const bool bits64 = incompat & 0x80;
  const bool metaBg = incompat & 0x10;
  // With this feature the descriptors are spread over the groups, not in the single table read
  // below.
  if (metaBg) return std::nullopt;
  const quint64 blocks = at(0x04, 4) | (bits64 ? at(0x150, 4) << 32 : 0);
  const quint64 firstDataBlock = at(0x14, 4);
  const quint64 blocksPerGroup = at(0x20, 4);
  const quint64 inodesPerGroup = at(0x28, 4);
  // Revision 0 has no inode size field; its inodes are 128 bytes.
  const quint64 inodeSize = at(0x4C, 4) == 0 ? 128 : at(0x58, 2);
  const qint64 descSize = bits64 ? static_cast<qint64>(at(0xFE, 2)) : 32;
  if (blocksPerGroup == 0 || blocks <= firstDataBlock || descSize < 32 || inodeSize < 128) return std::nullopt;
  // Rounded up, as the last group may be short: blocks 1 to 19999 at 8192 a group make 3 groups.
  const quint64 groups = (blocks - firstDataBlock + blocksPerGroup - 1) / blocksPerGroup;
  // The table starts in the block after the superblock's: byte 2048 with 1 KiB blocks (first data
  // block 1), byte 4096 with 4 KiB ones (first data block 0).
  const qint64 table = static_cast<qint64>(firstDataBlock + 1) * blockSize;
  // The division bounds `groups` before it is multiplied. The table must lie whole in `start`, so
  // the answer covers all groups or is absent.
  if (groups > static_cast<quint64>(extMetadataReach / descSize) || table + static_cast<qint64>(groups) * descSize > start.size())
    return std::nullopt;
  const qint64 tableBytes = static_cast<qint64>(inodesPerGroup * inodeSize);
  const qint64 limit = static_cast<qint64>(blocks) * blockSize;
  ByteRanges ranges;
  addRange(ranges, {0, table + static_cast<qint64>(groups) * descSize});
  for (quint64 group = 0; group < groups; ++group) {
    const qint64 desc = table + static_cast<qint64>(group) * descSize;
    const auto block = [&](qint64 low) {
      // A 64-bit descriptor keeps an address's high half 0x20 after its low one: 0x8 and 0x28 for
      // the inode table.
      return static_cast<qint64>(littleEndian(start, desc + low, 4) | (bits64 ? littleEndian(start, desc + low + 0x20, 4) << 32 : 0));
    };
    const qint64 blockBitmap = block(0x0);
    const qint64 inodeBitmap = block(0x4);
    const qint64 inodeTable = block(0x8);
    for (const auto& [first, bytes] : {std::pair{blockBitmap, blockSize}, std::pair{inodeBitmap, blockSize}, std::pair{inodeTable, tableBytes}}) {
      if (first <= 0 || first > limit / blockSize) return std::nullopt;
      addRange(ranges, {first * blockSize, std::min(bytes, limit - first * blockSize)});
    }
  }
  return ranges;
}

ExtUse extUse(const QString& image, qint64 offset, qint64 size) {
  {
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset) || !isExt(file.read(superblock + 1024))) return ExtUnknown{};
  }
#ifdef QUORVEL_HAVE_EXT2FS
  ext2_filsys fs = nullptr;
  const QByteArray options = "offset=" + QByteArray::number(offset);
  if (ext2fs_open2(QFile::encodeName(image).constData(), options.constData(), EXT2_FLAG_64BITS, 0, 0, unix_io_manager, &fs) != 0)
    return UseDoubt::extUnreadable;
  struct Closer {
    ext2_filsys& fs;
    ~Closer() { ext2fs_close_free(&fs); }
  } closer{fs};
  // Changes still in the journal may not have reached the bitmap or the inodes, so neither can be
  // relied on.
  if (ext2fs_has_feature_journal_needs_recovery(fs->super)) return UseDoubt::extJournal;
  if (fs->super->s_state & EXT2_ERROR_FS) return UseDoubt::extErrors;
  if (!(fs->super->s_state & EXT2_VALID_FS)) return UseDoubt::extNotClean;
  const qint64 blockSize = fs->blocksize;
  const blk64_t first = fs->super->s_first_data_block;
  const blk64_t last = ext2fs_blocks_count(fs->super) - 1;
  // The file system must fit in `size`, which also keeps the last range below from going negative.
  // The bitmap has to be loaded before `inodesDisagree`, whose checks test it.
  if (static_cast<qint64>(last + 1) > size / blockSize || ext2fs_read_block_bitmap(fs) != 0) return UseDoubt::extUnreadable;
  if (const std::optional<UseDoubt> doubt = inodesDisagree(fs)) return *doubt;
  ByteRanges used;
  // The boot block and the superblock, which no bitmap covers on 1 KiB blocks.
  addRange(used, {0, static_cast<qint64>(first) * blockSize + 2048});
  for (blk64_t at = first; at <= last;) {
    blk64_t set = 0;
    if (ext2fs_find_first_set_block_bitmap2(fs->block_map, at, last, &set) != 0) break;
    blk64_t zero = 0;
    // No zero found means the run reaches the last block. With blocks 5 to 9 set and 10 free,
    // `set` is 5 and `zero` 10: five blocks are added and the search goes on at 10.
    if (ext2fs_find_first_zero_block_bitmap2(fs->block_map, set, last, &zero) != 0) zero = last + 1;
    addRange(used, {static_cast<qint64>(set) * blockSize, static_cast<qint64>(zero - set) * blockSize});
    at = zero;
  }
  // What lies past the last block is in no bitmap, so it counts as used: 256 blocks of 4096 bytes
  // in a `size` of 1050624 leave 2048 bytes.
  addRange(used, {static_cast<qint64>(last + 1) * blockSize, size - static_cast<qint64>(last + 1) * blockSize});
  return used;
#else
  Q_UNUSED(size);
  return UseDoubt::extUnreadable;
#endif
}

}  // namespace quorvel
