// SPDX-License-Identifier: GPL-3.0-or-later
// Block maps as bmaptool writes them, and the ways one can be unfit to use.
#include "TestFiles.h"
#include "core/checksums/BlockMap.h"
#include "core/system/ToolRunner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::fakes::fileBytes;

namespace {

// `map` with its digest of itself made again, as an editor who knows the format would.
QByteArray resealed(QByteArray map) {
  // 19 is the length of the marker with its trailing space, so `at` is the first digit of the
  // digest. The marker has to be present: indexOf gives -1 otherwise, and the wrong bytes would be
  // overwritten.
  const qsizetype at = map.indexOf("<BmapFileChecksum> ") + 19;
  // The digest covers the whole map with its own field set to 64 zeros, so the zeros go in before
  // hashing. The hex result is 64 characters too, and nothing after it moves.
  map.replace(at, 64, QByteArray(64, '0'));
  map.replace(at, 64, QCryptographicHash::hash(map, QCryptographicHash::Sha256).toHex());
  return map;
}

}  // namespace

TEST(BlockMap, ReadsWhatBmaptoolWritesAndRefusesWhatItShouldNot) {
  QTemporaryDir directory;
  // Data at 0, at 1 MiB (two blocks) and in the last block of a 4 MiB sparse file.
  const ToolOutput made = runTool("/bin/bash", {"-c", "cd '" + directory.path() + "' && truncate -s 4M disk.img"
      " && printf start | dd of=disk.img conv=notrunc status=none"
      " && head -c 8192 /dev/urandom | dd of=disk.img bs=4096 seek=256 conv=notrunc status=none"
      " && printf end | dd of=disk.img bs=4096 seek=1023 conv=notrunc status=none"
      " && bmaptool -q create -o disk.img.bmap disk.img"});
  // The steps are joined by &&, so a failed dd or a missing bmaptool shows up here as a nonzero
  // code.
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  const QByteArray map = fileBytes(directory.filePath("disk.img.bmap"));
  const auto parsed = parseBlockMap(map);
  ASSERT_TRUE(std::holds_alternative<BlockMap>(parsed));
  const BlockMap& blocks = std::get<BlockMap>(parsed);
  EXPECT_EQ(blocks.imageSize, 4 * 1024 * 1024);
  EXPECT_EQ(blocks.blockSize, 4096);
  ASSERT_EQ(blocks.ranges.size(), 3u);
  EXPECT_EQ(blocks.ranges[1].first, 256);
  // Both ends are included: 256 to 257 is two blocks, 8192 bytes starting at byte 256 × 4096 =
  // 1,048,576.
  EXPECT_EQ(blocks.ranges[1].last, 257);
  const QByteArray image = fileBytes(directory.filePath("disk.img"));
  EXPECT_EQ(blocks.ranges[1].digest, QCryptographicHash::hash(image.mid(256 * 4096, 8192), QCryptographicHash::Sha256));

  // Most rows are resealed, so that the map's own digest holds and the later check is the one that
  // refuses them. “edited” isn't, which is its point. The md5 row isn't either, yet gives
  // “unsupported”: the digest's type is judged before its value. With 4 MiB in blocks of 4096 the
  // last block is 1023, so 1024 is out of range and a count of 1025 can't be right.
  const struct {
    const char* name;
    QByteArray text;
    BlockMapProblem problem;
  } unfit[] = {
      {"edited", QByteArray(map).replace(" 256-257 ", " 256-258 "), BlockMapProblem::changed},
      {"a later version", resealed(QByteArray(map).replace("version=\"2.0\"", "version=\"3.0\"")), BlockMapProblem::unsupported},
      {"a digest it doesn't know", QByteArray(map).replace("<ChecksumType> sha256", "<ChecksumType> md5"),
       BlockMapProblem::unsupported},
      {"ranges out of order", resealed(QByteArray(map).replace(" 256-257 ", " 257-256 ")), BlockMapProblem::unreadable},
      {"a range past the image", resealed(QByteArray(map).replace(" 1023 ", " 1024 ")), BlockMapProblem::unreadable},
      {"a count that disagrees with the size", resealed(QByteArray(map).replace("<BlocksCount> 1024", "<BlocksCount> 1025")),
       BlockMapProblem::unreadable},
      {"not a map", "<html><body>Not found</body></html>", BlockMapProblem::unreadable},
  };
  for (const auto& testCase : unfit) {
    const auto result = parseBlockMap(testCase.text);
    ASSERT_TRUE(std::holds_alternative<BlockMapProblem>(result)) << testCase.name;
    EXPECT_EQ(std::get<BlockMapProblem>(result), testCase.problem) << testCase.name;
  }

  // Found beside the image under its own name or a shorter one.
  ASSERT_TRUE(QFile::copy(directory.filePath("disk.img"), directory.filePath("disk.img.xz")));
  const auto found = findBlockMap(directory.filePath("disk.img.xz"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, QDir(directory.path()).absoluteFilePath("disk.img.bmap"));
  EXPECT_EQ(found->map, parsed);
  EXPECT_EQ(found->signature.kind, SignatureVerdict::Kind::unchecked);
  // A map that fits the image but has an unrelated name isn't picked up, even in the same
  // directory.
  ASSERT_TRUE(QFile::rename(directory.filePath("disk.img.bmap"), directory.filePath("other.bmap")));
  EXPECT_FALSE(findBlockMap(directory.filePath("disk.img.xz")));
}
