// SPDX-License-Identifier: GPL-3.0-or-later
// Sparse writing on loop sticks that held other data before: a board
// image made the way publishers make them (GPT, FAT boot, ext4 root 30 %
// full, made on sparse files), with its block map from bmaptool and without.
// Afterwards the stick's file systems are checked by their own fsck and read
// by debugfs and mtools, never by Quorvel's own code.
#include "core/checksums/BlockMap.h"
#include "core/jobs/RawWriter.h"
#include "core/words/ByteCount.h"
#include "core/words/JobWords.h"
#include "core/system/ToolRunner.h"

#include "LoopDevice.h"
#include "LoopStick.h"
#include "TestFiles.h"
#include "WriterFixture.h"
#include "WriterRun.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 imageSize = 512 * MiB;
constexpr qint64 bootStart = 1 * MiB;
constexpr qint64 bootSize = 32 * MiB;
constexpr qint64 rootStart = 33 * MiB;
constexpr qint64 rootSize = imageSize - 34 * MiB;

ToolOutput shell(const QString& command) { return runTool("/bin/bash", {"-c", "set -euo pipefail; " + command}); }

QByteArray readAt(const QString& path, qint64 offset, qint64 length) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) return {};
  return file.read(length);
}

// What the stick held before: the same random MiB over and over.
const QByteArray& before() {
  static const QByteArray pattern = [] {
    QByteArray bytes(MiB, Qt::Uninitialized);
    QRandomGenerator generator(38);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), MiB / 4);
    return bytes;
  }();
  return pattern;
}

void fillWithOtherData(const LoopDevice& loop, qint64 size = imageSize + MiB) {
  QFile device(loop.device());
  ASSERT_TRUE(device.open(QIODevice::WriteOnly));
  for (qint64 at = 0; at < size; at += MiB) ASSERT_EQ(device.write(before()), MiB);
}

// The map with its first range's digest replaced by `digest`, its digest of
// itself made again so that only the range is wrong.
QByteArray withRangeDigest(QByteArray map, const QByteArray& digest) {
  const QRegularExpression range(QStringLiteral("chksum=\"([0-9a-f]{64})\""));
  const QRegularExpressionMatch found = range.match(QString::fromLatin1(map));
  map.replace(found.capturedStart(1), 64, digest);
  const QRegularExpression own(QStringLiteral("<BmapFileChecksum> ([0-9a-f]{64}) </BmapFileChecksum>"));
  const QRegularExpressionMatch sealed = own.match(QString::fromLatin1(map));
  map.replace(sealed.capturedStart(1), 64, QByteArray(64, '0'));
  map.replace(sealed.capturedStart(1), 64, QCryptographicHash::hash(map, QCryptographicHash::Sha256).toHex());
  return map;
}

class SparseWriteTest : public WriterFixture {
protected:
  static void SetUpTestSuite() {
    images = new QTemporaryDir;
    const QString script = QUORVEL_SOURCE_DIR "/tests/images/make-sparse-image.sh";
    const ToolOutput mapped = shell("mkdir -p '" + images->path() + "/map' '" + images->path() + "/plain' && '" + script + "' '" +
                                    images->path() + "/map' 512 && zstd -q -1 -k '" + images->path() + "/map/disk.img'");
    ASSERT_EQ(mapped.code, 0) << mapped.text().toStdString();
    // The older ext4 of uninit_bg, lazily made too; no map: its file systems decide.
    const ToolOutput plain = shell("'" + script + "' '" + images->path() + "/plain' 512 '^metadata_csum,uninit_bg' && rm '" +
                                   images->path() + "/plain/disk.img.bmap'");
    ASSERT_EQ(plain.code, 0) << plain.text().toStdString();
  }
  static void TearDownTestSuite() { delete images; }

  static QString image(const QString& name) { return images->path() + "/" + name; }

  // Writes `path` to a stick that held other data; the run.
  WriterRun write(const LoopDevice& loop, const QString& path, bool sparse = true) {
    fillWithOtherData(loop);
    const UsbDisk disk = stick("disk" + loop.sequence(), imageSize + MiB);
    return runWriter(std::make_shared<RawWriter>(RawWrite{.image = path, .diskImage = true, .sparse = sparse}), disk);
  }

  // Both partitions pass their own fsck and hold every file of `trees`.
  void expectFileSystemsWhole(const LoopDevice& loop, const QString& trees) {
    putFile(directory.filePath("boot.part"), readAt(loop.device(), bootStart, bootSize));
    putFile(directory.filePath("root.part"), readAt(loop.device(), rootStart, rootSize));
    const ToolOutput checked = shell(
        "cd '" + directory.path() + "' && e2fsck -fn root.part && fsck.fat -n boot.part >/dev/null"
        " && for file in '" + trees + "'/root/data/* '" + trees + "/root/etc/hostname'; do"
        "   debugfs -R \"dump ${file#" + trees + "/root} out\" root.part 2>/dev/null && cmp out \"$file\" || exit 1; done"
        " && for file in kernel.img cmdline.txt; do mcopy -n -i boot.part ::/$file out && cmp out '" + trees + "'/boot/$file || exit 1; done");
    EXPECT_EQ(checked.code, 0) << checked.text().toStdString();
  }

  // Every inode table on the stick is the image's (zeros never written to
  // the image file, which the file system's flags promise are zeros).
  void expectInodeTablesWritten(const LoopDevice& loop, const QString& path) {
    const ToolOutput groups = runTool("/usr/sbin/dumpe2fs", {directory.filePath("root.part")});
    const QRegularExpression table(QStringLiteral("Inode table at (\\d+)-(\\d+)"));
    const qint64 block = QRegularExpression(QStringLiteral("Block size: +(\\d+)")).match(groups.text()).captured(1).toLongLong();
    ASSERT_GE(block, 1024);
    int tables = 0;
    for (auto match = table.globalMatch(groups.text()); match.hasNext();) {
      const QRegularExpressionMatch found = match.next();
      const qint64 first = found.captured(1).toLongLong() * block;
      const qint64 length = (found.captured(2).toLongLong() + 1) * block - first;
      EXPECT_TRUE(readAt(loop.device(), rootStart + first, length) == readAt(path, rootStart + first, length)) << first;
      ++tables;
    }
    EXPECT_GE(tables, 4);
  }

  // `length` bytes at `offset` still hold what the stick held before.
  static bool untouched(const LoopDevice& loop, qint64 offset, qint64 length) {
    const QByteArray bytes = readAt(loop.device(), offset, length);
    for (qint64 at = 0; at < length; ++at) {
      if (bytes[at] != before()[(offset + at) % MiB]) return false;
    }
    return true;
  }

  static inline QTemporaryDir* images = nullptr;
};

}  // namespace

TEST_F(SparseWriteTest, ABlockMapsRangesAreWrittenAndCheckedTheRestLeftAsItWas) {
  LoopDevice loop(imageSize + MiB);
  ASSERT_TRUE(loop.isValid());
  const StickAuthopen stickAuthopen(loop);
  Consent consent(platform::AuthorizationResult::Kind::authorized, {}, 0);
  const auto map = std::get<BlockMap>(parseBlockMap(readAt(image("map/disk.img.bmap"), 0, MiB)));
  ASSERT_EQ(map.imageSize, imageSize);

  for (const char* name : {"map/disk.img", "map/disk.img.zst"}) {
    SCOPED_TRACE(name);
    const WriterRun run = write(loop, image(name));
    ASSERT_EQ(run.final().kind, JobEvent::Kind::finished) << endText(run.final()).toStdString();
    qint64 mapped = 0;
    for (const BlockMap::Range& range : map.ranges) {
      const qint64 offset = range.first * map.blockSize;
      const qint64 length = (range.last - range.first + 1) * map.blockSize;
      EXPECT_TRUE(readAt(loop.device(), offset, length) == readAt(image("map/disk.img"), offset, length)) << range.first;
      mapped += length;
    }
    // The check read back what was written: about the map's share, not the image.
    const QList<JobEvent> checks = run.progress(JobPhase::verify);
    ASSERT_FALSE(checks.isEmpty());
    EXPECT_GE(checks.first().total, mapped);
    EXPECT_LT(checks.first().total, imageSize / 2);
    // Its end says how much the map left out.
    EXPECT_EQ(run.final().byMap, (MapShare{checks.first().total, imageSize}));
    EXPECT_EQ(mapShareText(run.final()), " Written by its block map: " + formatBytes(checks.first().total) + " of " +
                                             formatBytes(imageSize) + ".");
    // The longest stretch the map leaves out, in the root's free space, kept the old data.
    qint64 gapStart = 0;
    qint64 gapLength = 0;
    for (std::size_t index = 1; index < map.ranges.size(); ++index) {
      const qint64 start = (map.ranges[index - 1].last + 1) * map.blockSize;
      const qint64 length = map.ranges[index].first * map.blockSize - start;
      if (length > gapLength) std::tie(gapStart, gapLength) = std::pair{start, length};
    }
    ASSERT_GT(gapLength, 16 * MiB);
    EXPECT_TRUE(untouched(loop, gapStart + gapLength - 8 * MiB, 8 * MiB));
    expectFileSystemsWhole(loop, image("map"));
    expectInodeTablesWritten(loop, image("map/disk.img"));
  }
}

TEST_F(SparseWriteTest, WithoutAMapTheFileSystemsSayWhatIsFree) {
  LoopDevice loop(imageSize + MiB);
  ASSERT_TRUE(loop.isValid());
  const StickAuthopen stickAuthopen(loop);
  Consent consent(platform::AuthorizationResult::Kind::authorized, {}, 0);
  const WriterRun run = write(loop, image("plain/disk.img"));
  ASSERT_EQ(run.final(), JobEvent::finished()) << endText(run.final()).toStdString();
  const QList<JobEvent> checks = run.progress(JobPhase::verify);
  ASSERT_FALSE(checks.isEmpty());
  EXPECT_LT(checks.first().total, imageSize / 2);
  expectFileSystemsWhole(loop, image("plain"));
  expectInodeTablesWritten(loop, image("plain/disk.img"));
  // The root's last MiBs and the boot partition's free tail are free: left as they were.
  EXPECT_TRUE(untouched(loop, rootStart + rootSize - 4 * MiB, 4 * MiB));
  EXPECT_TRUE(untouched(loop, bootStart + bootSize - 2 * MiB, 2 * MiB));
}

// A stick that held a GPT layout and then an ISO: after a sparse write (by
// the map, or by the file systems' use) and after a whole one, wipefs finds
// only what the image holds — not the ISO's volume descriptors in what the
// map leaves out, nor the old backup table at the stick's end.
TEST_F(SparseWriteTest, NothingOfTheOldLayoutOutlivesTheImage) {
  LoopDevice loop(imageSize + 8 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickAuthopen stickAuthopen(loop);
  Consent consent(platform::AuthorizationResult::Kind::authorized, {}, 0);
  const auto signatures = [](const QString& path) {
    const ToolOutput found = runTool("/usr/sbin/wipefs", {"--no-act", "--noheadings", "--output", "TYPE,OFFSET", path});
    return found.text().trimmed();
  };
  for (const char* name : {"map/disk.img", "plain/disk.img", "map/disk.img.zst"}) {
    SCOPED_TRACE(name);
    fillWithOtherData(loop);
    const ToolOutput old = shell("echo 'label: gpt' | sfdisk -q '" + loop.device() + "' && dd if='" QUORVEL_TEST_IMAGES
                                 "/hybrid-shim.iso' of='" + loop.device() + "' conv=notrunc,fsync status=none");
    ASSERT_EQ(old.code, 0) << old.text().toStdString();
    ASSERT_TRUE(signatures(loop.device()).contains("iso9660")) << signatures(loop.device()).toStdString();
    const QString path = image(name);
    const WriterRun run = runWriter(std::make_shared<RawWriter>(RawWrite{.image = path, .diskImage = true}), stick("disk" + loop.sequence(), imageSize + 8 * MiB));
    ASSERT_EQ(run.final().kind, JobEvent::Kind::finished) << endText(run.final()).toStdString();
    EXPECT_EQ(run.final().byMap.has_value(), QString(name).startsWith("map/"));
    const QString raw = path.endsWith(".zst") ? image("map/disk.img") : path;
    // The image's own, less the backup table it keeps at its own end (the stick's is elsewhere).
    const QString expected = signatures(raw);
    EXPECT_EQ(signatures(loop.device()).section('\n', 0, 0), expected.section('\n', 0, 0));
    EXPECT_FALSE(signatures(loop.device()).contains("iso9660")) << signatures(loop.device()).toStdString();
    EXPECT_EQ(readAt(loop.device(), imageSize + 7 * MiB, MiB), QByteArray(MiB, '\0'));
  }
}

// A map that doesn't fit is either not used (the whole image is written) or,
// where the content is found to leave it only as it passes, the write fails.
TEST_F(SparseWriteTest, AMapThatDoesNotFitIsNeverTrusted) {
  LoopDevice loop(imageSize + MiB);
  ASSERT_TRUE(loop.isValid());
  const StickAuthopen stickAuthopen(loop);
  Consent consent(platform::AuthorizationResult::Kind::authorized, {}, 0);
  const QString folder = directory.filePath("case");
  const QString path = folder + "/disk.img";
  ASSERT_EQ(shell("mkdir -p '" + folder + "' && cp --sparse=always '" + image("map/disk.img") + "' '" + path + "'").code, 0);
  const QByteArray map = readAt(image("map/disk.img.bmap"), 0, MiB);
  QByteArray otherSize = map;
  otherSize.replace("<ImageSize> 536870912 </ImageSize>", "<ImageSize> 536866816 </ImageSize>");
  otherSize.replace("<BlocksCount> 131072 </BlocksCount>", "<BlocksCount> 131071 </BlocksCount>");
  otherSize.replace("131067-131071", "131067-131070");
  otherSize = withRangeDigest(otherSize, QByteArray(map.mid(map.indexOf("chksum=\"") + 8, 64)));

  const struct {
    const char* name;
    QByteArray map;
    QByteArray signature;  // beside it as disk.img.bmap.asc
    bool wholeWrite;       // else: fails as not matching its map
    bool sparse = true;
  } cases[] = {
      {"a range's digest wrong", withRangeDigest(map, QByteArray(64, 'a')), {}, false},
      {"changed after it was sealed", QByteArray(map).replace(" 0-4 ", " 0-5 "), {}, true},
      {"a bad signature", map, "-----BEGIN PGP SIGNATURE-----\n\nnot a signature\n-----END PGP SIGNATURE-----\n", true},
      {"made for another size", otherSize, {}, true},
      {"sparse writing switched off", map, {}, true, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    putFile(path + ".bmap", testCase.map);
    QFile::remove(path + ".bmap.asc");
    if (!testCase.signature.isEmpty()) putFile(path + ".bmap.asc", testCase.signature);
    const WriterRun run = write(loop, path, testCase.sparse);
    if (!testCase.wholeWrite) {
      ASSERT_TRUE(run.final().failure);
      EXPECT_EQ(run.final().failure->kind, JobFailure::Kind::blockMapMismatch);
      EXPECT_EQ(endText(run.final()).toStdString(),
                "The image doesn't match its block map at 0 MB. Download the image and its .bmap file again.");
      continue;
    }
    ASSERT_EQ(run.final(), JobEvent::finished()) << endText(run.final()).toStdString();
    EXPECT_TRUE(run.events.contains(JobEvent::progress(JobPhase::verify, 0, imageSize)));
    EXPECT_TRUE(loop.contents(imageSize) == readAt(path, 0, imageSize));
  }
}

// Without a map, a file system that disagrees with itself is written whole
// (what it marks free may hold its files) and the log says why; one that
// agrees is still written sparsely. Each file, as its folders say, read back
// from the stick is the image's: the FAT's edit undone on the stick's copy
// (mtools reads no further than a broken chain), the ext files by their
// inodes (debugfs doesn't read the bitmaps).
TEST_F(SparseWriteTest, AFileSystemThatDisagreesWithItselfIsWrittenWhole) {
  constexpr qint64 diskSize = 66 * MiB;
  constexpr ByteRange partitions[] = {{1 * MiB, 40 * MiB}, {41 * MiB, 24 * MiB}};
  LoopDevice loop(diskSize + MiB);
  ASSERT_TRUE(loop.isValid());
  const StickAuthopen stickAuthopen(loop);
  Consent consent(platform::AuthorizationResult::Kind::authorized, {}, 0);
  const struct {
    const char* name;
    int fatBits;
    const char* edit;  // by make-doubted-image.sh
    int whole;         // the partition written whole; 0: none
    QString line;
  } cases[] = {
      {"an ext file's blocks freed in its bitmap", 16, "ext_free /data/file1 100 16", 2,
       "partition 2 written whole: its ext file system's bitmaps leave used blocks free"},
      {"a FAT16 file's cluster freed", 16, "fat_set $(fat_chain /kernel.img | sed -n 5p) 0", 1,
       "partition 1 written whole: its FAT leaves used clusters free"},
      {"a FAT32 cluster of a file in a folder freed", 32, "fat_set $(fat_chain /overlays/board.dtbo | sed -n 2p) 0", 1,
       "partition 1 written whole: its FAT leaves used clusters free"},
      {"a FAT left mounted, its file's last clusters not yet recorded", 32,
       "c=($(fat_chain /kernel.img)); fat_set ${c[-3]} 0; fat_set ${c[-2]} 0; fat_set ${c[-1]} 0; fat_set 1 0x07FFFFFF", 1,
       "partition 1 written whole: its FAT file system wasn't cleanly unmounted"},
      {"both consistent", 16, "", 0, {}},
  };
  const QString folder = directory.filePath("doubted");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/disk.img";
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const ToolOutput made = runTool(QUORVEL_SOURCE_DIR "/tests/images/make-doubted-image.sh",
                                    {folder, QString::number(testCase.fatBits), testCase.edit});
    ASSERT_EQ(made.code, 0) << made.text().toStdString();
    fillWithOtherData(loop, diskSize + MiB);
    const WriterRun run = runWriter(std::make_shared<RawWriter>(RawWrite{.image = path, .diskImage = true}), stick("disk" + loop.sequence(), diskSize + MiB));
    ASSERT_EQ(run.final(), JobEvent::finished()) << endText(run.final()).toStdString();
    const QStringList lines = logLines();
    if (testCase.whole) {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& each) { return each.endsWith("] " + testCase.line); }))
          << lines.join('\n').toStdString();
      const ByteRange whole = partitions[testCase.whole - 1];
      EXPECT_TRUE(readAt(loop.device(), whole.offset, whole.length) == readAt(path, whole.offset, whole.length));
    } else {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& each) {
        return each.contains("] sparse write by the file systems' use in disk.img") && !each.contains("written whole");
      }));
      for (const ByteRange& partition : partitions) EXPECT_TRUE(untouched(loop, partition.end() - 2 * MiB, 2 * MiB)) << partition.offset;
    }
    putFile(folder + "/boot.part", readAt(loop.device(), partitions[0].offset, partitions[0].length));
    putFile(folder + "/image.part", readAt(path, partitions[0].offset, partitions[0].length));
    putFile(folder + "/root.part", readAt(loop.device(), partitions[1].offset, partitions[1].length));
    const ToolOutput files = shell(
        "cd '" + folder + "' && { cmp -l image.part fat.before || true; } | python3 -c 'import sys; f = open(\"boot.part\", \"r+b\");"
        " [(f.seek(int(at) - 1), f.write(bytes([int(was, 8)]))) for at, now, was in (line.split() for line in sys.stdin)]'"
        " && for file in kernel.img cmdline.txt overlays/board.dtbo; do mcopy -n -i boot.part ::/$file out && cmp out boot/$file || exit 1; done"
        " && for file in data/file1 data/file2 etc/hostname; do"
        "   debugfs -R \"dump /$file out\" root.part 2>/dev/null && cmp out root/$file || exit 1; done");
    EXPECT_EQ(files.code, 0) << files.text().toStdString();
  }
}
