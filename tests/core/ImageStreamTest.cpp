// SPDX-License-Identifier: GPL-3.0-or-later
// Compressed images read through the formats' own libraries: the content,
// the recorded size, and damage, on files made by Debian's compressors.
#include "TestFiles.h"
#include "core/images/Bzip2Blocks.h"
#include "core/images/Bzip2Decoders.h"
#include "core/images/ImageFormats.h"
#include "core/images/ImageInfo.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"
#include "core/images/ImageStream.h"
#include "core/system/ToolRunner.h"

#include <QFile>
#include <QRegularExpression>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace quorvel;
using quorvel::fakes::fileBytes;

namespace {

// Checks how image files are opened, unpacked and refused, how the format table agrees with the
// desktop files, and how bzip2 blocks decode singly and in parallel. Most stream tests build files
// in a temporary folder with writeFile and shell, pass them to readAll, and compare the content or
// failure it returns with what went in. The bzip2 tests work one layer lower, where
// findBzip2Blocks yields the blocks that decodeBzip2Block and Bzip2Decoders turn into content; the
// last test returns to ImageStream with a tap on the file. The prebuilt images and the
// command-line compressors must be in place beforehand.
QString testImage(const QString& name) { return QStringLiteral(QUORVEL_TEST_IMAGES "/") + name; }

// Replaces whatever the path held, so a test may reuse one name. The file is flushed and closed
// when QFile goes out of scope, before a reader can open it. A failed assertion leaves only this
// function; the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The shell reports the status of the last command it ran, which is why the callers chain their
// steps with &&.
void shell(const QString& command) {
  const ToolOutput output = runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
  ASSERT_EQ(output.code, 0) << command.toStdString() << ": " << output.text().toStdString();
}

// The whole content, read in the writer's blocks; or the failure that ended it.
std::variant<QByteArray, ImageFailure> readAll(const QString& path) {
  // Owns the stream, so it has to outlive the reference taken below.
  OpenedImage opened = openImage(path);
  // A failure on opening and one in the middle of reading are returned alike; a test that must
  // tell them apart calls openImage itself.
  if (auto* failure = std::get_if<ImageFailure>(&opened)) return *failure;
  ImageStream& stream = *std::get<std::unique_ptr<ImageStream>>(opened);
  QByteArray content;
  QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
  for (;;) {
    // A negative count is a failure, zero the end, and anything else the number of bytes, which
    // may be less than the block. Only that many are appended, as the rest of the buffer is
    // uninitialised.
    const qint64 got = stream.read(block.data(), block.size());
    // What was read so far is dropped: a damaged file never passes for a shorter image.
    if (got < 0) return stream.failure();
    if (got == 0) return content;
    content.append(block.constData(), got);
  }
}

}  // namespace

TEST(ImageStream, EveryContainerGivesTheImageAndWhatItRecordsOfItsSize) {
  const QByteArray image = fileBytes(testImage("disk-gpt.img"));
  // Stops early if the fixture isn't the 48 MiB disk the other files were packed from.
  ASSERT_EQ(image.size(), 48 * 1024 * 1024);
  // Already optional, so the table can set it beside nullopt.
  const std::optional<qint64> size = image.size();
  const struct {
    const char* file;
    Compression compression;
    // What the stream knows before anything is read; absent where the file doesn't record it.
    std::optional<qint64> size;
  } cases[] = {
      {"disk-gpt.img", Compression::none, size},
      {"disk-gpt.img.xz", Compression::xz, size},  // several blocks: the threaded decoder
      {"disk-gpt.img.gz", Compression::gzip, size},
      {"disk-gpt.img.bz2", Compression::bzip2, std::nullopt},
      {"disk-gpt.img.zst", Compression::zstd, size},
      {"disk-gpt-streamed.img.zst", Compression::zstd, std::nullopt},  // made from a pipe: no size in the frame
      {"disk-gpt.zip", Compression::zip, size},
      {"disk-gpt-readme.zip", Compression::zip, size},  // the image beside a README
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.file);
    OpenedImage opened = openImage(testImage(testCase.file));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ImageStream>>(opened));
    // Asked before any read, so the size can't come from counting unpacked bytes. readAll then
    // opens the file afresh for the content.
    const ImageStream& stream = *std::get<std::unique_ptr<ImageStream>>(opened);
    EXPECT_EQ(stream.compression(), testCase.compression);
    EXPECT_EQ(stream.size(), testCase.size);
    const auto content = readAll(testImage(testCase.file));
    ASSERT_TRUE(std::holds_alternative<QByteArray>(content));
    // Not EXPECT_EQ, which would print both 48 MiB arrays on a mismatch.
    EXPECT_TRUE(std::get<QByteArray>(content) == image);
  }
}

TEST(ImageStream, ContentDecidesNotTheName) {
  QTemporaryDir directory;
  const QString lyingIso = directory.filePath("debian.iso");
  const QString plainXz = directory.filePath("plain.img.xz");
  ASSERT_TRUE(QFile::copy(testImage("disk-gpt.img.xz"), lyingIso));
  writeFile(plainXz, QByteArray(5000, 'x'));
  // If the file doesn't open, std::get throws and the test fails there.
  const auto compressionOfFile = [](const QString& path) {
    OpenedImage opened = openImage(path);
    return std::get<std::unique_ptr<ImageStream>>(opened)->compression();
  };
  EXPECT_EQ(compressionOfFile(lyingIso), Compression::xz);
  EXPECT_EQ(compressionOfFile(plainXz), Compression::none);
  EXPECT_EQ(std::get<QByteArray>(readAll(plainXz)), QByteArray(5000, 'x'));
}

TEST(ImageStream, SeveralMembersOrStreamsAreOneImage) {
  // `cat a.gz b.gz` and parallel bzip2 make one file of several parts.
  QTemporaryDir directory;
  const QString parts = directory.filePath("parts");
  // The parts differ in letter and length, so one that is lost, repeated or swapped changes the
  // result.
  writeFile(parts + ".1", QByteArray(3'000'000, 'a'));
  writeFile(parts + ".2", QByteArray(2'000'000, 'b'));
  // $c stays unquoted so that "xz -0" splits into command and option. The first two letters of
  // each command name the joined file: gz, bz, xz and zs, as in the list below.
  shell(QStringLiteral("cd '%1' && for c in gzip bzip2 'xz -0' 'zstd -q'; do for p in 1 2; do $c -c parts.$p > parts.$p.z; done;"
                       " n=$(echo $c | cut -c1-2); cat parts.1.z parts.2.z > joined.$n; done")
            .arg(directory.path()));
  const QByteArray expected = QByteArray(3'000'000, 'a') + QByteArray(2'000'000, 'b');
  for (const char* joined : {"joined.gz", "joined.bz", "joined.xz", "joined.zs"}) {
    SCOPED_TRACE(joined);
    const auto content = readAll(directory.filePath(joined));
    ASSERT_TRUE(std::holds_alternative<QByteArray>(content));
    EXPECT_TRUE(std::get<QByteArray>(content) == expected);
  }
}

// Each archive is spoiled in two ways, cut in half or with a single bit flipped in the middle, and
// both must end as damaged.
TEST(ImageStream, CutOrCorruptedArchivesAreDamagedNeverWhole) {
  QTemporaryDir directory;
  for (const char* name : {"disk-gpt.img.xz", "disk-gpt.img.gz", "disk-gpt.img.bz2", "disk-gpt.img.zst", "disk-gpt.zip"}) {
    const QByteArray whole = fileBytes(testImage(name));
    QByteArray flipped = whole;
    // XOR with 0x10 always changes the byte, whatever it held, and leaves the length alone.
    flipped[whole.size() / 2] = char(flipped[whole.size() / 2] ^ 0x10);
    const QString cutPath = directory.filePath(QStringLiteral("cut-") + name);
    const QString flippedPath = directory.filePath(QStringLiteral("flipped-") + name);
    writeFile(cutPath, whole.left(whole.size() / 2));
    writeFile(flippedPath, flipped);
    for (const QString& path : {cutPath, flippedPath}) {
      SCOPED_TRACE(path.toStdString());
      const auto content = readAll(path);
      ASSERT_TRUE(std::holds_alternative<ImageFailure>(content));
      EXPECT_EQ(std::get<ImageFailure>(content).kind, ImageFailure::Kind::damaged);
      // The detail must say something, but its wording is left open.
      EXPECT_FALSE(std::get<ImageFailure>(content).detail.isEmpty());
    }
  }
  // Where the container can tell (xz's index, zstd's frames, zip's
  // directory), a cut file is damaged before any content is read.
  for (const char* name : {"cut-disk-gpt.img.xz", "cut-disk-gpt.img.zst", "cut-disk-gpt.zip"}) {
    // openImage alone, without a read, so the failure has to come from opening.
    const OpenedImage opened = openImage(directory.filePath(name));
    ASSERT_TRUE(std::holds_alternative<ImageFailure>(opened)) << name;
    EXPECT_EQ(std::get<ImageFailure>(opened).kind, ImageFailure::Kind::damaged) << name;
  }
}

// A zip is accepted if exactly one image can be told from its entries. Readmes beside an image
// don't count, and a lone file is taken whatever its name.
TEST(ImageStream, AZipMustHoldOneImage) {
  QTemporaryDir directory;
  writeFile(directory.filePath("a.img"), QByteArray(1000, 'a'));
  // The upper-case suffix must count as an image too, or two.zip would seem to hold just one.
  writeFile(directory.filePath("b.IMG"), QByteArray(1000, 'b'));
  writeFile(directory.filePath("notes.txt"), "notes\n");
  writeFile(directory.filePath("more.txt"), "more\n");
  // empty.zip holds the folder d and no file, which must read as no image rather than as damage.
  shell(QStringLiteral("cd '%1' && zip -q two.zip a.img b.IMG notes.txt && zip -q texts.zip notes.txt more.txt"
                       " && zip -q one.zip notes.txt && mkdir d && zip -q -r empty.zip d")
            .arg(directory.path()));
  // Turns the outcome into an optional: nullopt means that the zip opened.
  const auto failureOf = [&](const char* name) {
    const OpenedImage opened = openImage(directory.filePath(name));
    return std::holds_alternative<ImageFailure>(opened) ? std::optional(std::get<ImageFailure>(opened)) : std::nullopt;
  };
  // The detail lists only the rival images, joined by a comma; notes.txt is left out.
  EXPECT_EQ(failureOf("two.zip"), (ImageFailure{ImageFailure::Kind::severalImages, "a.img, b.IMG"}));
  EXPECT_EQ(failureOf("texts.zip"), (ImageFailure{ImageFailure::Kind::noImage, {}}));
  EXPECT_EQ(failureOf("empty.zip"), (ImageFailure{ImageFailure::Kind::noImage, {}}));
  EXPECT_EQ(failureOf("one.zip"), std::nullopt);  // the only file there is
  EXPECT_EQ(describe(*failureOf("two.zip")),
            "This zip file holds more than one image (a.img, b.IMG). Unpack it and choose one.");
}

// After a gzip member or a bzip2 stream, only another one or zeros to the
// end: a damaged header there is damage, never the image's end.
TEST(ImageStream, ADamagedLaterMemberIsDamageNotTheEnd) {
  // The first part stays intact in every case. A reader that took a bad second header for the end
  // would return 300,000 good-looking bytes instead of 500,000.
  QTemporaryDir directory;
  writeFile(directory.filePath("part.1"), QByteArray(300'000, 'a'));
  writeFile(directory.filePath("part.2"), QByteArray(200'000, 'b'));
  shell(QStringLiteral("cd '%1' && for c in gzip bzip2; do $c -c part.1 > $c.1; $c -c part.2 > $c.2; done").arg(directory.path()));
  const QByteArray whole = QByteArray(300'000, 'a') + QByteArray(200'000, 'b');
  for (const char* compressor : {"gzip", "bzip2"}) {
    const QByteArray first = fileBytes(directory.filePath(QString(compressor) + ".1"));
    const QByteArray second = fileBytes(directory.filePath(QString(compressor) + ".2"));
    // Index 0 and 1 hit the magic bytes. Index 3 is the flag byte in gzip and the block-size digit
    // in bzip2, so 0x7F is invalid in both.
    const auto withSecond = [&](int at, char byte) {
      QByteArray damaged = second;
      damaged[at] = byte;
      return first + damaged;
    };
    // Zeros count as padding only if they run to the end of the file: 4096 after the last member
    // are fine, while 100 before a sound second member are damage.
    const struct {
      const char* name;
      QByteArray file;
      std::optional<QByteArray> content;  // absent: damaged
    } cases[] = {
        {"two members", first + second, whole},
        {"zeros after the last", first + second + QByteArray(4096, '\0'), whole},
        {"first magic byte damaged", withSecond(0, 'X'), std::nullopt},
        {"second magic byte damaged", withSecond(1, 'X'), std::nullopt},
        {"header flags damaged", withSecond(3, '\x7F'), std::nullopt},
        {"garbage after the last", first + second + "garbage", std::nullopt},
        {"zeros, then garbage", first + QByteArray(100, '\0') + second, std::nullopt},
    };
    for (const auto& testCase : cases) {
      SCOPED_TRACE(std::string(compressor) + ": " + testCase.name);
      // One path serves every case, as writeFile replaces the old content.
      const QString path = directory.filePath("case");
      writeFile(path, testCase.file);
      const auto content = readAll(path);
      if (testCase.content) {
        ASSERT_TRUE(std::holds_alternative<QByteArray>(content));
        EXPECT_TRUE(std::get<QByteArray>(content) == *testCase.content);
      } else {
        ASSERT_TRUE(std::holds_alternative<ImageFailure>(content));
        EXPECT_EQ(std::get<ImageFailure>(content).kind, ImageFailure::Kind::damaged);
      }
    }
  }
}

// Archives and compressors Quorvel doesn't unpack are named, never written
// as they are; pzstd's skippable first frame is zstd still.
TEST(ImageStream, FormatsItCantWriteAreNamed) {
  QTemporaryDir directory;
  const QString image = directory.filePath("disk.img");
  QByteArray content(600'000, Qt::Uninitialized);
  // A pattern that repeats every 253 bytes, starting 0, 31, 62, 93, so misplaced content would
  // show.
  for (int index = 0; index < content.size(); ++index) content[index] = char(index * 31 % 253);
  writeFile(image, content);
  // The -l option of lz4 writes its legacy format, which starts with other magic bytes. lzip needs
  // -k to keep disk.img, since the zip step after it still reads that file.
  shell(QStringLiteral("cd '%1' && pzstd -q -p 2 disk.img -o disk.img.pz && lz4 -q disk.img disk.img.lz4 && "
                       "lz4 -q -l disk.img disk.img.lz4l && 7z a -bd disk.7z disk.img >/dev/null && "
                       "tar -cf - disk.img | xz -0 > disk.tar.xz && tar -cf disk.tar disk.img && "
                       "lzip -k disk.img && "
                       "zip -q -P secret locked.zip disk.img")
            .arg(directory.path()));
  using Kind = ImageFailure::Kind;
  // disk.tar.xz is missing from the table because it opens as ordinary xz; the end of the test
  // looks inside it.
  const struct {
    const char* file;
    std::optional<ImageFailure> failure;  // absent: read as the image
  } cases[] = {
      {"disk.img.pz", std::nullopt},
      {"disk.img.lz4", ImageFailure{Kind::compressedAs, "lz4"}},
      {"disk.img.lz4l", ImageFailure{Kind::compressedAs, "lz4"}},
      {"disk.img.lz", ImageFailure{Kind::compressedAs, "lzip"}},
      {"disk.7z", ImageFailure{Kind::archive, "7z"}},
      {"disk.tar", ImageFailure{Kind::archive, "tar"}},
      {"locked.zip", ImageFailure{Kind::encrypted, {}}},
      // Boot files, not disks: Debian's kernel (its 0x55AA passes for a boot record) and EFI programs.
      {"/var/cache/quorvel/tests/vmlinuz", ImageFailure{Kind::linuxKernel, {}}},
      {"/usr/lib/shim/shimx64.efi.signed", ImageFailure{Kind::efiProgram, {}}},
      {"/usr/lib/grub/x86_64-efi-signed/grubx64.efi.signed", ImageFailure{Kind::efiProgram, {}}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.file);
    // Absolute names point to files installed on the system, the others to those just made.
    const auto read = readAll(QDir::isAbsolutePath(testCase.file) ? QString(testCase.file) : directory.filePath(testCase.file));
    if (!testCase.failure) {
      ASSERT_TRUE(std::holds_alternative<QByteArray>(read));
      EXPECT_TRUE(std::get<QByteArray>(read) == content);
    } else {
      ASSERT_TRUE(std::holds_alternative<ImageFailure>(read));
      // The detail is compared too, so the right format must be named, not just the right kind.
      EXPECT_EQ(std::get<ImageFailure>(read), *testCase.failure);
    }
  }
  EXPECT_EQ(describe({Kind::archive, "7z"}), "Quorvel can't write 7z archives. Unpack the image first.");
  EXPECT_EQ(describe({Kind::encrypted, {}}), "The zip is password-protected. Unpack the image first.");
  // The inspection refuses them by name, before any stick is offered.
  const auto kernel = ImageInfo::inspect(QUrl::fromLocalFile("/var/cache/quorvel/tests/vmlinuz"));
  // A refused file still yields an info, with the problem set, whereas a file that can't be read
  // gives none.
  ASSERT_TRUE(kernel && kernel->problem);
  EXPECT_EQ(describe(*kernel->problem),
            "This is a Linux kernel, not a disk image. It belongs in a boot loader's folder, not on a USB stick of its own.");
  // A tar inside a compressed file shows only once decompressed: its head says so.
  OpenedImage opened = openImage(directory.filePath("disk.tar.xz"));
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ImageStream>>(opened));
  // 4096 unpacked bytes are enough: tar's own mark lies at offset 257 of its first header.
  const auto head = readHead(*std::get<std::unique_ptr<ImageStream>>(opened), 4096);
  EXPECT_EQ(unwritableContent(std::get<QByteArray>(head)), (ImageFailure{Kind::archive, "tar"}));
}

// One table of formats: what the desktop says Quorvel opens is what it
// recognises, and every format's file names reach the chooser.
TEST(ImageFormats, TheDesktopListsAndTheChooserFollowTheTable) {
  // A file that can't be opened reads as empty text, so its list stays empty and the comparison
  // with the table fails.
  const auto read = [](const char* path) {
    QFile file(QString(QUORVEL_SOURCE_DIR) + "/" + path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  // mid(9) skips the nine characters of "MimeType=", and empty parts are dropped because the list
  // may end in a semicolon.
  QStringList desktop;
  for (const QString& line : read("packaging/org.quorvel.Quorvel.desktop").split('\n'))
    if (line.startsWith("MimeType=")) desktop = line.mid(9).split(';', Qt::SkipEmptyParts);
  QStringList metainfo;
  const QRegularExpression mediatype("<mediatype>([^<]+)</mediatype>");
  for (auto match = mediatype.globalMatch(read("packaging/org.quorvel.Quorvel.metainfo.xml")); match.hasNext();)
    metainfo << match.next().captured(1);
  // All three are sorted, so order doesn't matter, but a type listed twice in one place still
  // shows.
  QStringList table = imageMimeTypes();
  table.sort();
  desktop.sort();
  metainfo.sort();
  EXPECT_EQ(desktop, table);
  EXPECT_EQ(metainfo, table);

  const QStringList patterns = imageFilePatterns();
  // A suffix stands alone for uncompressed and standalone formats; for the rest it follows .img,
  // so a suffix "xz" there has to appear as "*.img.xz".
  for (const ImageFormat& format : imageFormats())
    for (const QString& suffix : format.suffixes)
      EXPECT_TRUE(patterns.contains(format.standalone || format.compression == Compression::none ? "*." + suffix
                                                                                                : "*.img." + suffix))
          << suffix.toStdString();
  // Each container is known by its own first bytes, and only by them.
  const struct {
    // Heads with zero bytes need an explicit length, or they would end at the first zero. "\xFD"
    // is a literal of its own because the 7 after it would be read as another hex digit. BZh0 is
    // no bzip2, whose block-size digit runs from 1 to 9.
    QByteArray head;
    Compression compression;
  } heads[] = {
      {QByteArray("\xFD" "7zXZ\0\0", 7), Compression::xz},     {"\x1F\x8B\x08", Compression::gzip},
      {"BZh91AY", Compression::bzip2},                        {"BZh0", Compression::none},
      {"\x28\xB5\x2F\xFD", Compression::zstd},                {"\x50\x2A\x4D\x18", Compression::zstd},
      {"PK\x03\x04", Compression::zip},                       {"PK\x05\x06", Compression::zip},
      {QByteArray(512, '\0'), Compression::none},
  };
  for (const auto& head : heads) EXPECT_EQ(compressionOf(head.head), head.compression) << head.head.left(4).toHex().toStdString();
}

// bzip2's blocks found by their magic and decoded each on its own give the
// image back, in one stream or several one after another (as the parallel
// compressors write them); a block cut short doesn't decode.
TEST(Bzip2Blocks, EachBlockDecodesOnItsOwn) {
  QTemporaryDir directory;
  const QString raw = directory.filePath("disk.img");
  // Random, text-like and empty stretches, as in a disk image; 100 kB blocks.
  const ToolOutput made = runTool("/bin/bash", {"-c", "cd '" + directory.path() +
      "' && for i in 1 2 3; do head -c 150000 /dev/urandom; head -c 90000 /dev/urandom | base64 -w0; head -c 300000 /dev/zero; done"
      " > disk.img && bzip2 -1 -c disk.img > one.bz2 && split -b 700000 disk.img part. &&"
      " for part in part.*; do bzip2 -1 -c \"$part\" >> several.bz2; done"});
  // The command's exit status is checked first, as everything below needs the files it makes.
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  QFile original(raw);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray image = original.readAll();
  for (const char* name : {"one.bz2", "several.bz2"}) {
    SCOPED_TRACE(name);
    QFile file(directory.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray compressed = file.readAll();
    const std::vector<Bzip2Block> blocks = findBzip2Blocks(compressed);
    // Each round has 150,000 random bytes and 90,000 more that base64 turns into 120,000. Three
    // rounds make 810,000 bytes that hardly shrink before they are split up, more than eight
    // blocks of 100 kB can take.
    EXPECT_GE(blocks.size(), 9u);
    QByteArray decoded;
    for (const Bzip2Block& block : blocks) {
      const std::optional<QByteArray> content = decodeBzip2Block(compressed, block);
      ASSERT_TRUE(content);
      // Plain appending gives the image only if the blocks are found in file order, with none
      // missed and none invented.
      decoded += *content;
    }
    EXPECT_TRUE(decoded == image);
  }
  QFile file(directory.filePath("one.bz2"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray compressed = file.readAll();
  Bzip2Block cut = findBzip2Blocks(compressed).front();
  // The end is counted in bits, since a bzip2 block needn't begin or end on a byte boundary. 64
  // bits less cost the block its last 8 bytes of data.
  cut.endBit -= 64;
  // Nothing at all comes back, not the part that could still be decoded.
  EXPECT_EQ(decodeBzip2Block(compressed, cut), std::nullopt);
}

// Blocks decoded on several threads come back in the order they were added,
// a piece at a time however small the taker's buffer; a block that doesn't
// decode is said to, before any of its content is handed on.
TEST(Bzip2Blocks, DecodersHandOnInOrder) {
  QTemporaryDir directory;
  const ToolOutput made = runTool("/bin/bash", {"-c", "cd '" + directory.path() +
      "' && for i in 1 2 3 4; do head -c 120000 /dev/urandom; head -c 2000000 /dev/zero; done > disk.img && bzip2 -1 -c disk.img > disk.bz2"});
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  const QByteArray image = fileBytes(directory.filePath("disk.img"));
  const QByteArray compressed = fileBytes(directory.filePath("disk.bz2"));
  const std::vector<Bzip2Block> blocks = findBzip2Blocks(compressed);
  // The second pass cuts the block at index 2, so there must be a third one, with more after it.
  ASSERT_GE(blocks.size(), 6u);
  for (const bool cutThird : {false, true}) {
    SCOPED_TRACE(cutThird ? "third block cut" : "whole");
    // Each decoder may hold no more than 64 kB its taker hasn't taken.
    Bzip2Decoders decoders(3, 64 * 1024);
    // All blocks are queued before the first take, so the decoders can run ahead of the taker.
    for (std::size_t index = 0; index < blocks.size(); ++index) {
      Bzip2Block block = blocks[index];
      // Changes a copy; the list of blocks stays as found.
      if (cutThird && index == 2) block.endBit -= 64;
      decoders.add(compressed, block);
    }
    QByteArray content;
    // Smaller than what a block with a long run of zeros unpacks to, so one block takes several
    // calls.
    QByteArray buffer(100'000, Qt::Uninitialized);
    std::size_t done = 0;
    for (;;) {
      const Bzip2Decoders::Taken taken = decoders.take(buffer.data(), buffer.size());
      // By now the two blocks before the cut one were handed on whole, so done is 2, and partly
      // must be false because none of the third block's bytes went out.
      if (taken.failed) {
        EXPECT_TRUE(cutThird);
        EXPECT_EQ(done, 2u);
        EXPECT_FALSE(taken.partly);
        break;
      }
      // A count of zero ends one block, not the whole job. done goes up only then, and the loop
      // stops at the last block instead of asking for one that was never added.
      if (taken.count == 0 && ++done == blocks.size()) break;
      content.append(buffer.constData(), taken.count);
    }
    // After a cut the content stops at two blocks, so there is nothing to compare.
    if (!cutThird) {
      EXPECT_TRUE(content == image);
    }
  }
}

// The decoders run ahead of the reader, yet the file is heard once and in
// order, progress never runs past what was handed on, and a stream's
// combined CRC is checked even though every block's own held.
TEST(ImageStream, Bzip2DecodedInParallelIsTheWholeFileOnce) {
  QTemporaryDir directory;
  const ToolOutput made = runTool("/bin/bash", {"-c", "cd '" + directory.path() +
      "' && for i in 1 2 3; do head -c 300000 /dev/urandom | base64 -w0; head -c 400000 /dev/zero; done > disk.img"
      " && split -b 900000 disk.img part. && for part in part.*; do bzip2 -1 -c \"$part\" >> disk.bz2; done"
      " && head -c 3000 /dev/zero >> disk.bz2"});
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  // 2,400,000 bytes split every 900,000 make three bzip2 streams, followed by 3000 zeros of
  // padding.
  const QByteArray image = fileBytes(directory.filePath("disk.img"));
  const QByteArray compressed = fileBytes(directory.filePath("disk.bz2"));
  // Without the padding the file ends in the last stream's footer, which the next line counts back
  // from.
  QByteArray badCrc = compressed.left(compressed.size() - 3000);
  // The footer ends in a 32-bit CRC and at most 7 bits of padding, so the third byte from the end
  // lies inside the CRC wherever the stream's last bit falls.
  badCrc[badCrc.size() - 3] = char(badCrc[badCrc.size() - 3] ^ 0x01);  // the last stream's combined CRC
  writeFile(directory.filePath("bad-crc.bz2"), badCrc);

  for (const char* name : {"disk.bz2", "bad-crc.bz2"}) {
    SCOPED_TRACE(name);
    const QString path = directory.filePath(name);
    OpenedImage opened = openImage(path);
    ImageStream& stream = *std::get<std::unique_ptr<ImageStream>>(opened);
    QByteArray heard;
    // Set before the first read, so that the tap hears the file from its first byte. It receives
    // the compressed bytes, not the content.
    ASSERT_TRUE(stream.tapFile([&heard](const char* bytes, qint64 count) { heard.append(bytes, count); }));
    QByteArray content;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    // Declared outside the loop because its last value is checked afterwards: 0 for the end, -1
    // for damage.
    qint64 got = 0;
    qint64 progress = 0;
    while ((got = stream.read(buffer.data(), buffer.size())) > 0) {
      content.append(buffer.constData(), got);
      EXPECT_GE(stream.fileBytesRead(), progress);
      // The tap may be ahead of the progress, as the decoders need bytes before their content is
      // handed on, but never behind it.
      EXPECT_LE(stream.fileBytesRead(), heard.size());
      progress = stream.fileBytesRead();
    }
    if (QByteArray(name) == "disk.bz2") {
      ASSERT_EQ(got, 0);
      EXPECT_TRUE(content == image);
      // The content can end before the file does. Draining passes the rest to the tap, so that
      // heard equals the whole file, its zeros included, and the progress reaches the file's size.
      ASSERT_TRUE(stream.drainFile());
      EXPECT_TRUE(heard == compressed);
      EXPECT_EQ(stream.fileBytesRead(), compressed.size());
    } else {
      ASSERT_EQ(got, -1);
      EXPECT_EQ(stream.failure().kind, ImageFailure::Kind::damaged);
      // Reading stops at the damage without draining, so only as much as was heard is compared.
      // Repeated or reordered bytes would differ from the file's beginning.
      EXPECT_TRUE(heard == badCrc.left(heard.size()));  // each byte once, in order
    }
  }
}
