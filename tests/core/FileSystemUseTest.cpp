// SPDX-License-Identifier: GPL-3.0-or-later
// What a disk image's file systems say they use is believed only where they
// agree with themselves: images made by mkfs.fat, mcopy and mke2fs, then
// damaged the way crashes and careless tools leave them (debugfs, byte edits
// of the FAT).
#include "core/images/FileSystemUse.h"
#include "core/system/ToolRunner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

constexpr qint64 MiB = 1024 * 1024;
// The two partitions touch: 1 MiB + 40 MiB = 41 MiB, where the ext one starts. Both ranges have to
// match where the script puts the partitions in disk.img, since the results are checked against
// these offsets.
constexpr ByteRange fatPartition{1 * MiB, 40 * MiB};
constexpr ByteRange extPartition{41 * MiB, 24 * MiB};

// Whether one range of `used` holds all of `range`.
bool covers(const ByteRanges& used, const ByteRange& range) {
  // One range has to span it alone: 1 to 20 MiB and 20 to 41 MiB side by side don't count as
  // covering the FAT partition, though no byte is missing. A larger range does, such as one
  // running over both partitions.
  return std::any_of(used.begin(), used.end(), [&](const ByteRange& each) { return each.offset <= range.offset && each.end() >= range.end(); });
}

// Whether something of `range` is left out.
bool leavesOut(const ByteRanges& used, const ByteRange& range) {
  // Adding up lengths works only on pieces clipped to the range that don't overlap, as a byte
  // counted twice could hide a gap. Pieces of 10 and 25 MiB in a 40 MiB range give 35 < 40, so
  // something is left out; no pieces at all give 0, and everything is.
  qint64 inside = 0;
  for (const ByteRange& each : rangesWithin(used, range.offset, range.length)) inside += each.length;
  return inside < range.length;
}

}  // namespace

TEST(FileSystemUseTest, OnlyAFileSystemThatAgreesWithItselfIsBelieved) {
  const struct {
    const char* name;
    int fatBits;
    // An empty edit leaves both file systems as they were made. The text reaches the script as one
    // argument, so its $(...) parts are expanded there, once the images exist.
    const char* edit;  // run by make-doubted-image.sh on fat.img and ext.img
    // Compared as a whole and in order, so with both damaged partition 1 comes before partition 2.
    // Empty means that nothing is doubted.
    std::vector<DoubtedPartition> doubted;
  } cases[] = {
      {"consistent, FAT12", 12, "", {}},
      {"consistent, FAT16", 16, "", {}},
      {"consistent, FAT32", 32, "", {}},
      {"an ext file's blocks freed in its bitmap", 16, "ext_free /data/file1 100 16", {{2, UseDoubt::extBitmaps}}},
      {"an ext file's last block freed", 16, "ext_free /data/file2 2047 1", {{2, UseDoubt::extBitmaps}}},
      {"an ext folder's block freed", 16, "ext_free /data 0 1", {{2, UseDoubt::extBitmaps}}},
      {"an ext journal to replay", 16, "debugfs -w -R 'feature needs_recovery' ext.img", {{2, UseDoubt::extJournal}}},
      {"ext errors recorded", 16, "debugfs -w -R 'ssv state 3' ext.img", {{2, UseDoubt::extErrors}}},
      {"ext not cleanly unmounted", 16, "debugfs -w -R 'ssv state 0' ext.img", {{2, UseDoubt::extNotClean}}},
      {"a FAT12 file's cluster freed", 12, "fat_set $(fat_chain /kernel.img | sed -n 5p) 0", {{1, UseDoubt::fatFree}}},
      {"a FAT16 file's cluster freed", 16, "fat_set $(fat_chain /kernel.img | sed -n 5p) 0", {{1, UseDoubt::fatFree}}},
      {"a FAT32 file's cluster freed", 32, "fat_set $(fat_chain /kernel.img | sed -n 5p) 0", {{1, UseDoubt::fatFree}}},
      {"a FAT16 folder's cluster freed", 16, "fat_set $(fat_chain /overlays) 0", {{1, UseDoubt::fatFree}}},
      {"a FAT32 cluster of a file in a folder freed", 32, "fat_set $(fat_chain /overlays/board.dtbo | sed -n 2p) 0",
       {{1, UseDoubt::fatFree}}},
      {"a FAT16 not cleanly unmounted", 16, "fat_set 1 0x7FFF", {{1, UseDoubt::fatNotClean}}},
      {"a FAT16's disk error", 16, "fat_set 1 0xBFFF", {{1, UseDoubt::fatHardError}}},
      {"a FAT32 not cleanly unmounted", 32, "fat_set 1 0x07FFFFFF", {{1, UseDoubt::fatNotClean}}},
      {"a FAT32's disk error", 32, "fat_set 1 0x0BFFFFFF", {{1, UseDoubt::fatHardError}}},
      {"a FAT12 Linux left mounted", 12, "fat_boot_dirty", {{1, UseDoubt::fatNotClean}}},
      {"a FAT32 Linux left mounted", 32, "fat_boot_dirty", {{1, UseDoubt::fatNotClean}}},
      {"two FAT chains crossing", 16, "fat_set $(fat_chain /cmdline.txt) $(fat_chain /kernel.img | sed -n 3p)",
       {{1, UseDoubt::fatChains}}},
      {"a FAT chain looping", 16, "c=($(fat_chain /overlays/board.dtbo)); fat_set ${c[-1]} ${c[0]}", {{1, UseDoubt::fatChains}}},
      {"a FAT12 chain ending before its file", 12, "fat_set $(fat_chain /kernel.img | sed -n 5p) 0xFFF", {{1, UseDoubt::fatChains}}},
      {"a FAT32 chain ending before its file", 32, "fat_set $(fat_chain /kernel.img | sed -n 5p) 0x0FFFFFFF",
       {{1, UseDoubt::fatChains}}},
      {"a FAT chain running past the last cluster", 16, "fat_set $(fat_chain /cmdline.txt) 0xFFF0", {{1, UseDoubt::fatChains}}},
      {"both damaged", 16, "fat_set $(fat_chain /kernel.img | sed -n 5p) 0; ext_free /data/file1 0 8",
       {{1, UseDoubt::fatFree}, {2, UseDoubt::extBitmaps}}},
  };
  // All cases share this folder, so each run of the script has to replace the disk.img of the one
  // before.
  QTemporaryDir directory;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const ToolOutput made = runTool(QUORVEL_SOURCE_DIR "/tests/images/make-doubted-image.sh",
                                    {directory.path(), QString::number(testCase.fatBits), testCase.edit});
    // Stops the whole test, as going on could judge the image of an earlier case.
    ASSERT_EQ(made.code, 0) << made.text().toStdString();
    const FileSystemUse use = fileSystemUse(directory.filePath("disk.img"));
    EXPECT_EQ(use.doubted, testCase.doubted);
    const bool fatDoubted = std::any_of(testCase.doubted.begin(), testCase.doubted.end(), [](const auto& each) { return each.number == 1; });
    const bool extDoubted = std::any_of(testCase.doubted.begin(), testCase.doubted.end(), [](const auto& each) { return each.number == 2; });
    // With both partitions doubted there is no free space left to trust, so no ranges are expected
    // at all. The checks further down would dereference an empty optional, hence the early way on
    // to the next case.
    if (fatDoubted && extDoubted) {
      EXPECT_FALSE(use.used);
      continue;
    }
    ASSERT_TRUE(use.used);
    // The doubted partition is written whole; the other one's free space is still left out.
    EXPECT_EQ(covers(*use.used, fatPartition), fatDoubted);
    EXPECT_EQ(covers(*use.used, extPartition), extDoubted);
    // Unequal booleans mean exactly one is true: a doubted partition leaves nothing out, a
    // believed one must leave something out. Together with the checks above, this also catches a
    // doubted partition returned in pieces.
    EXPECT_NE(leavesOut(*use.used, fatPartition), fatDoubted);
    EXPECT_NE(leavesOut(*use.used, extPartition), extDoubted);
  }
}

// A file system without a partition table around it is doubted as a whole.
TEST(FileSystemUseTest, AFileSystemOnItsOwn) {
  QTemporaryDir directory;
  // The tenth block number debugfs lists for the file is where four blocks are marked free, while
  // the file still claims them. A 1 MiB file has at least 256 blocks at 4 KiB or less, so there is
  // a tenth. The copy keeps good.img undamaged for comparison.
  const ToolOutput made = runTool("/bin/bash", {"-c", "set -euo pipefail; cd '" + directory.path() + "'"
      " && mkdir -p root && head -c 1M /dev/urandom > root/file && truncate -s 8M good.img"
      " && mkfs.ext4 -q -F -d root good.img && cp --sparse=always good.img bad.img"
      " && debugfs -w -R \"freeb $(debugfs -R 'blocks /file' bad.img 2>/dev/null | cut -d' ' -f10) 4\" bad.img 2>/dev/null"});
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  const FileSystemUse good = fileSystemUse(directory.filePath("good.img"));
  EXPECT_TRUE(good.doubted.empty());
  ASSERT_TRUE(good.used);
  EXPECT_TRUE(leavesOut(*good.used, {0, 8 * MiB}));
  // Number 0 stands for the whole image, there being no partition table. Its only file system is
  // doubted, so no ranges come back.
  EXPECT_EQ(fileSystemUse(directory.filePath("bad.img")), (FileSystemUse{std::nullopt, {{0, UseDoubt::extBitmaps}}}));
}
