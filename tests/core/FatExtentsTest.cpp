// SPDX-License-Identifier: GPL-3.0-or-later
// A file's pieces on a FAT32 volume made and filled by Debian's tools: where
// a failed write's stick test looks.
#include "core/images/FatFiles.h"

#include "TestFiles.h"

#include "core/system/ToolRunner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

// Checks which stretches of a FAT32 volume FatFiles reports for a file, by reading those stretches
// back and comparing them with the bytes copied in. The fixture builds the volume anew for each
// test with mkfs.fat and mtools, keeps the expected content in a map, and leaves one file in two
// pieces. The first test takes every file on the volume; the second damages copies of the volume
// and expects no answer at all, not a partial one.
std::optional<QList<FileExtent>> fatFileExtents(const QByteArray& volume, const QString& rel) {
  const auto files = FatFiles::open(volume);
  return files ? files->extents(rel) : std::nullopt;
}

QByteArray bytesAt(const QByteArray& volume, const QList<FileExtent>& extents) {
  QByteArray bytes;
  for (const FileExtent& extent : extents) bytes += volume.mid(extent.volumeOffset, extent.length);
  return bytes;
}

// Starts at the highest byte and shifts down, so 02 01 00 00 gives 0x102. The cast keeps bytes of
// 0x80 and above from being sign-extended.
quint32 little32(const QByteArray& bytes, qsizetype at) {
  quint32 value = 0;
  for (int index = 3; index >= 0; --index) value = value << 8 | static_cast<quint8>(bytes[at + index]);
  return value;
}

// A 32 MiB FAT32 volume of 512-byte clusters holding `files` and, nearly
// filling it, a file written after a hole was made: it lies in two pieces.
class FatExtentsTest : public ::testing::Test {
protected:
  void SetUp() override {
    const QString image = directory.filePath("volume.img");
    ASSERT_EQ(runTool("/usr/sbin/mkfs.fat", {"-F", "32", "-s", "1", "-C", image, "65536"}).code, 0);
    // Writes the file beside the image, records its bytes as expected content and copies it into
    // the volume under the same path.
    const auto put = [&](const QString& rel, const QByteArray& bytes) {
      putFile(directory.filePath("files/" + rel), bytes);
      files.insert(rel, bytes);
      const ToolOutput out = runTool("/usr/bin/mcopy", {"-i", image, directory.filePath("files/" + rel), "::/" + rel});
      ASSERT_EQ(out.code, 0) << out.text().toStdString();
    };
    // mcopy needs its target folders to exist, so they are made before the files that go into
    // them.
    ASSERT_EQ(runTool("/usr/bin/mmd", {"-i", image, "::/sources", "::/sources/Deeper Folder"}).code, 0);
    put("SETUP.EXE", randomBytes(1000, 1));
    put("gap.bin", randomBytes(50'000, 2));
    put("sources/Boot.wim", randomBytes(300'000, 3));
    put("sources/Deeper Folder/a file with a long name.txt", randomBytes(513, 4));
    put("zero.txt", {});
    const ToolOutput free = runTool("/usr/bin/minfo", {"-i", image, "::"});
    const qint64 clusters = free.text().section("free clusters=", 1).section('\n', 0, 0).toLongLong();
    ASSERT_GT(clusters, 1000);
    // Leaves 300 clusters free at the time of writing. Deleting gap.bin frees another 98 (50,000
    // bytes at 512 each), and split.bin needs 391: neither stretch can hold it, but the 398
    // together can.
    put("filler.bin", QByteArray((clusters - 300) * 512, 'f'));
    ASSERT_EQ(runTool("/usr/bin/mdel", {"-i", image, "::/gap.bin"}).code, 0);
    // The map must match what the volume still holds, because a test walks all of it.
    files.remove("gap.bin");
    put("split.bin", randomBytes(200'000, 5));
    // Read once the last tool has finished, so the bytes include every change.
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    volume = file.readAll();
  }

  QTemporaryDir directory;
  QMap<QString, QByteArray> files;
  QByteArray volume;
};

}  // namespace

TEST_F(FatExtentsTest, EveryFilesPiecesHoldItsBytes) {
  for (auto file = files.cbegin(); file != files.cend(); ++file) {
    SCOPED_TRACE(file.key().toStdString());
    const auto extents = fatFileExtents(volume, file.key());
    ASSERT_TRUE(extents);
    EXPECT_TRUE(bytesAt(volume, *extents) == file.value());
    // Pieces must follow each other in the file without gap or overlap, starting at 0.
    qint64 next = 0;
    for (const FileExtent& extent : *extents) {
      EXPECT_EQ(extent.fileOffset, next);
      next += extent.length;
    }
    // An empty file has a value with nothing in it, unlike a missing one, and no last byte to look
    // up.
    if (file.value().isEmpty()) continue;
    const qint64 last = file.value().size() - 1;
    ASSERT_TRUE(volumeOffsetOf(*extents, last));
    EXPECT_EQ(volume[*volumeOffsetOf(*extents, last)], file.value()[last]);
    EXPECT_EQ(volumeOffsetOf(*extents, last + 1), std::nullopt);
  }
  // Names match without case; the file written around the hole lies in two pieces, later ones first.
  const auto split = fatFileExtents(volume, "SPLIT.BIN");
  ASSERT_TRUE(split);
  ASSERT_EQ(split->size(), 2);
  EXPECT_GT(split->at(0).volumeOffset, split->at(1).volumeOffset);
  EXPECT_EQ(fatFileExtents(volume, "Sources/boot.WIM"), fatFileExtents(volume, "sources/Boot.wim"));
}

TEST_F(FatExtentsTest, WhatIsntThereOrIsDamagedIsAbsent) {
  const auto split = fatFileExtents(volume, "split.bin");
  ASSERT_TRUE(split);
  // The first cluster's entry in the table, from the boot sector (512-byte sectors and clusters).
  const qint64 reserved = static_cast<quint8>(volume[14]) | static_cast<quint8>(volume[15]) << 8;
  const qint64 table = reserved * 512;
  // The data area follows the reserved sectors and all FAT copies: byte 16 holds the number of
  // copies, byte 36 the sectors in each.
  const qint64 data = (reserved + static_cast<quint8>(volume[16]) * qint64{little32(volume, 36)}) * 512;
  // The first data cluster has number 2, so an offset equal to the start of the data gives 2.
  const auto first = static_cast<quint32>((split->at(0).volumeOffset - data) / 512 + 2);
  // Proves the computed place before anything is patched: in an unbroken run each entry names the
  // next cluster.
  ASSERT_EQ(little32(volume, table + first * 4), first + 1);
  // Works on a copy, so each case has a single fault. Patching four bytes at 508 also clears the
  // boot signature at 510.
  const auto patched = [&](qint64 at, quint32 value) {
    QByteArray changed = volume;
    for (int index = 0; index < 4; ++index) changed[at + index] = static_cast<char>(value >> (8 * index));
    return changed;
  };
  // The entry is changed to point to itself, to 0 for a free cluster, or to 0x0FFFFFF0, which is
  // far past this volume's clusters yet below the values that end a chain.
  const struct {
    const char* what;
    QByteArray volume;
    QString rel;
  } cases[] = {
      {"no such file", volume, "missing.txt"},
      {"a folder", volume, "sources"},
      {"a file as a folder", volume, "SETUP.EXE/inside"},
      {"no path", volume, ""},
      {"a loop", patched(table + first * 4, first), "split.bin"},
      {"a free cluster", patched(table + first * 4, 0), "split.bin"},
      {"past the volume", patched(table + first * 4, 0x0FFFFFF0), "split.bin"},
      {"no boot sector", patched(508, 0), "split.bin"},
      {"a cut volume", volume.left(4096), "split.bin"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    EXPECT_EQ(fatFileExtents(testCase.volume, testCase.rel), std::nullopt);
  }
}
