// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ISO9660.h"

#include "HandMadeIso.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes::HandMadeIso;

namespace {

class ISO9660Test : public ::testing::Test {
protected:
  // Each call takes a new number, so a test can write several images without replacing an earlier
  // one. A non-zero length makes the file longer than the bytes given.
  QString write(const QByteArray& image, qint64 length = 0) {
    const QString path = directory.filePath(QString("image%1.iso").arg(++count));
    writeImage(path, image, length);
    return path;
  }

  // An image whose root directory (block 20, `rootSize` bytes) holds `records`.
  QByteArray imageWithRoot(const QByteArray& records, quint32 rootSize = block) {
    // Descriptors start at block 16, byte 32,768. The records go straight after the root's self
    // and parent entries and are not checked against rootSize, so a caller can declare a size that
    // cuts them off or leaves room for a second block.
    QByteArray image;
    place(image, 16 * block, volumeDescriptor(20, rootSize));
    place(image, 17 * block, volumeDescriptor(0, 0, 255));  // set terminator
    place(image, 20 * block, selfAndParent(20, rootSize) + records);
    return image;
  }

  // Absent stands for both an image that won't open and a path that isn't found. Tests of rejected
  // images therefore first need proof that the same lookup works on a good one.
  std::optional<QByteArray> lookup(const QString& imagePath, const QString& path) {
    auto reader = ISO9660::open(imagePath);
    if (!reader) return std::nullopt;
    return reader->file(path);
  }

  QTemporaryDir directory;
  int count = 0;
};

}  // namespace

TEST_F(ISO9660Test, PathsAndNamesNormalise) {
  // An identifier is cut at its first semicolon, then loses one final dot: "README.;1" becomes
  // "README", "NAME..;1" becomes "NAME." and "A;B;1" becomes "A". The path asked for gets no such
  // treatment, which is why "readme." and "a;b" find nothing.
  QByteArray image = imageWithRoot(
      record("EFI", 21, block, true) + record("README.;1", 30, 5, false) + record("NAME..;1", 31, 4, false) +
      record("A;B;1", 32, 2, false) + record("FILE;1", 33, 5, false) + record("FILE;2", 34, 6, false) +
      record("EMPTY", 22, 0, true) + record("HUGE", 23, 16 * 1024 * 1024, true) +
      record("Grüße.TXT;1", 35, 3, false));
  place(image, 21 * block, selfAndParent(21, block) + record("BOOT", 24, block, true));
  place(image, 24 * block, selfAndParent(24, block) + record("BOOTX64.EFI;1", 36, 6, false));
  place(image, 30 * block, "hello");
  place(image, 31 * block, "name");
  place(image, 32 * block, "ab");
  place(image, 33 * block, "first");
  place(image, 34 * block, "second");
  place(image, 35 * block, "gru");
  place(image, 36 * block, "loader");
  // One more block keeps the image from ending inside the loader's block, so the files here are
  // read from full blocks.
  place(image, 37 * block, QByteArray(block, '\0'));
  const QString path = write(image);

  // Empty pieces from doubled, leading or trailing slashes are ignored, and a path with no piece
  // left finds nothing. Case is ignored letter by letter: "grüße" matches "Grüße", but ß is not
  // widened to SS.
  const std::pair<QString, std::optional<QByteArray>> cases[] = {
      {"efi/boot/bootx64.efi", "loader"},
      {"EFI/BOOT/BOOTX64.EFI", "loader"},
      {"/efi//boot/bootx64.efi/", "loader"},
      {"Efi/Boot/BootX64.Efi", "loader"},
      {"", std::nullopt},
      {"///", std::nullopt},
      {"readme", "hello"},
      {"readme.", std::nullopt},
      {"name.", "name"},  // only one final dot is removed
      {"name", std::nullopt},
      {"a", "ab"},        // cut at the first semicolon
      {"a;b", std::nullopt},
      {"file", "first"},  // the first of two equal names wins
      {"grüße.txt", "gru"},
      {"GRÜSSE.TXT", std::nullopt},
      {"efi", std::nullopt},          // a directory
      {"efi/boot", std::nullopt},
      {"readme/more", std::nullopt},  // through a regular file
      {"missing", std::nullopt},
      {QString(QChar(0)), std::nullopt},  // self and parent records never match
      {QString(QChar(1)), std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"empty/anything", std::nullopt},  // length 0: no entries
      {"huge/anything", std::nullopt},   // 16 MiB: no entries
  };
  for (const auto& [lookupPath, expected] : cases) EXPECT_EQ(lookup(path, lookupPath), expected) << lookupPath.toStdString();
}

TEST_F(ISO9660Test, DirectoryScanRules) {
  // A zero length byte moves to the next 2048-byte block of the directory.
  {
    // The root covers blocks 20 and 21. FIRST leaves most of block 20 as zeros, so SECOND is
    // reached only by jumping to the next block; stopping at the first zero would lose it.
    QByteArray image = imageWithRoot(record("FIRST;1", 30, 1, false), 2 * block);
    place(image, 21 * block, record("SECOND;1", 31, 1, false));
    place(image, 30 * block, "1");
    place(image, 31 * block, QByteArray("2") + QByteArray(block, '\0'));
    const QString path = write(image);
    EXPECT_EQ(lookup(path, "first"), QByteArray("1"));
    EXPECT_EQ(lookup(path, "second"), QByteArray("2"));
  }
  // A record length from 1 to 33 ends the scan; earlier entries stand.
  for (int shortLength : {1, 20, 33}) {
    QByteArray image = imageWithRoot(record("BEFORE;1", 30, 1, false) + record("BROKEN", 30, 1, false, shortLength) +
                                     record("AFTER;1", 30, 1, false));
    place(image, 30 * block, QByteArray("b") + QByteArray(block, '\0'));
    const QString path = write(image);
    EXPECT_EQ(lookup(path, "before"), QByteArray("b")) << shortLength;
    EXPECT_EQ(lookup(path, "after"), std::nullopt) << shortLength;
  }
  // A record running past the directory's data ends the scan.
  {
    const QByteArray before = record("BEFORE;1", 30, 1, false);
    const QByteArray after = record("AFTER;1", 30, 1, false);
    // 68 bytes are the self and parent records, 34 each. Taking one byte off leaves AFTER complete
    // in the file but its last byte outside the declared directory, so the declared size alone has
    // to stop the scan.
    const quint32 rootSize = 68 + before.size() + after.size() - 1;
    QByteArray image = imageWithRoot(before + after, rootSize);
    place(image, 30 * block, QByteArray("b") + QByteArray(block, '\0'));
    const QString path = write(image);
    EXPECT_EQ(lookup(path, "before"), QByteArray("b"));
    EXPECT_EQ(lookup(path, "after"), std::nullopt);
  }
  // An identifier overrunning its record is skipped; the scan goes on.
  {
    // The record keeps its true length and claims an identifier of 200 bytes. As the length is
    // still good, the start of the next record is known and GOOD can be reached.
    QByteArray image = imageWithRoot(record("BAD;1", 30, 1, false, -1, 200) + record("GOOD;1", 30, 1, false));
    place(image, 30 * block, QByteArray("g") + QByteArray(block, '\0'));
    const QString path = write(image);
    EXPECT_EQ(lookup(path, "good"), QByteArray("g"));
    EXPECT_EQ(lookup(path, "bad"), std::nullopt);
  }
}

TEST_F(ISO9660Test, SizeLimitsOfDirectoriesAndFiles) {
  // One byte below 32 MiB and one byte below 16 MiB: the limits themselves, 33,554,432 and
  // 16,777,216, are already refused.
  constexpr quint32 largestFile = 33'554'431;
  constexpr quint32 largestDirectory = 16'777'215;
  // Each pair shares its starting block and differs by one byte of declared length, so a different
  // answer can only come from the limit. The file is made long enough to hold even TOOBIG's whole
  // extent; otherwise the end of the file could be the reason for the refusal.
  QByteArray image = imageWithRoot(record("BIG;1", 100, largestFile, false) +
                                   record("TOOBIG;1", 100, largestFile + 1, false) +
                                   record("WIDE", 30, largestDirectory, true) +
                                   record("TOOWIDE", 30, largestDirectory + 1, true));
  place(image, 30 * block, selfAndParent(30, largestDirectory) + record("INSIDE;1", 31, 2, false));
  place(image, 31 * block, "in");
  // Sparse: the big extents cost nothing on disk.
  const QString path = write(image, 100 * block + largestFile + 1 + 30 * block);
  const auto big = lookup(path, "big");
  // big is dereferenced next, so an absent result has to end the test here.
  ASSERT_TRUE(big);
  EXPECT_EQ(big->size(), largestFile);
  EXPECT_EQ(lookup(path, "toobig"), std::nullopt);
  EXPECT_EQ(lookup(path, "wide/inside"), QByteArray("in"));
  EXPECT_EQ(lookup(path, "toowide/inside"), std::nullopt);
}

TEST_F(ISO9660Test, ImagesThatAreNotPrimaryIso9660AnswerAbsent) {
  const QByteArray body = record("FILE;1", 30, 1, false);
  QByteArray valid = imageWithRoot(body);
  place(valid, 30 * block, QByteArray("x") + QByteArray(block - 1, '\0'));
  const QString validPath = write(valid);
  // Proves the base image readable first; the refusals below then come from the one descriptor
  // that is swapped.
  ASSERT_EQ(lookup(validPath, "file"), QByteArray("x"));

  // Type and identifier are both needed: the first three have the right identifier with a wrong
  // type, the last two the right type with a wrong identifier.
  const std::pair<int, QByteArray> descriptors[] = {
      {0, "CD001"},  // boot record
      {2, "CD001"},  // supplementary (Joliet)
      {255, "CD001"},
      {1, "BEA01"},  // UDF's extended area
      {1, "CD002"},
  };
  for (const auto& [type, identifier] : descriptors) {
    QByteArray image = valid;
    place(image, 16 * block, volumeDescriptor(20, block, type, identifier));
    EXPECT_EQ(lookup(write(image), "file"), std::nullopt) << type << identifier.toStdString();
  }
  // 16 blocks and 2,047 bytes make 34,815, one byte short of a complete descriptor in block 16.
  EXPECT_EQ(lookup(write(valid.left(16 * block + 2047)), "file"), std::nullopt);  // shorter than 34,816
  EXPECT_EQ(lookup(write(QByteArray()), "file"), std::nullopt);
  EXPECT_EQ(ISO9660::open(directory.filePath("missing.iso")), std::nullopt);
}

TEST_F(ISO9660Test, AnExtentPastTheEndYieldsTheBytesThatExist) {
  QByteArray image = imageWithRoot(record("TAIL;1", 30, 4096, false) + record("GONE;1", 400, 10, false));
  place(image, 30 * block, "tail bytes");
  const QString path = write(image);  // the file ends 10 bytes into block 30
  // The record promises 4,096 bytes and the file has 10 of them; the result is shortened, not
  // refused and not padded with zeros. Callers can't take the recorded length for the length they
  // get.
  EXPECT_EQ(lookup(path, "tail"), QByteArray("tail bytes"));
  const auto gone = lookup(path, "gone");
  // Both answers are accepted for an extent wholly past the end, so code using the reader has to
  // cope with an absent file as well as an empty one.
  EXPECT_TRUE(!gone || gone->isEmpty());
}

TEST_F(ISO9660Test, DirectoriesPointingBackToAnAncestorCannotLoop) {
  // LOOP points at the root itself: every piece costs one read, then ends.
  QByteArray image = imageWithRoot(record("LOOP", 20, block, true) + record("END;1", 30, 3, false));
  place(image, 30 * block, QByteArray("end") + QByteArray(block, '\0'));
  const QString path = write(image);
  // The path has 501 pieces, and the walk goes down one directory per piece, so its length bounds
  // the work. Coming back to the same block must not count as an error either, or "end" would not
  // be found.
  EXPECT_EQ(lookup(path, QString("loop/").repeated(500) + "end"), QByteArray("end"));
  EXPECT_EQ(lookup(path, QString("loop/").repeated(500) + "nothing"), std::nullopt);
}
