// SPDX-License-Identifier: GPL-3.0-or-later
// The FAT reader on volumes mkfs.fat and mtools made. Damage is done to
// copies at the places fsck.fat and mshowfat name, so no test leans on the
// reader's own idea of where things are.
#include "core/images/FatFiles.h"
#include "core/images/ISO9660.h"
#include "core/images/LittleEndian.h"
#include "core/system/ToolRunner.h"

#include "TestFiles.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

// Compares what FatFiles reads from FAT12, FAT16 and FAT32 volumes with the file tree they were
// filled from. A script builds all the images once for the suite, and the tests only read them;
// damage is done to copies in memory. Outside tools supply the places to damage: fsck.fat gives
// the layout, mshowfat the clusters of a file, and a search for the stored name finds folder
// entries. Most damaged volumes are opened both from memory and through a device, and both readers
// must give the same result. The tools are started through env, which finds them on the search
// path.
ToolOutput tool(const QString& name, const QStringList& arguments) { return runTool("/usr/bin/env", QStringList{name} + arguments); }

// A file that can't be opened gives empty bytes, just like an empty file.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites in place, lowest byte first: 0x1234 with width 2 becomes 34 12. Bits above the width
// are dropped, and the bytes must already exist.
void putLittleEndian(QByteArray& bytes, qsizetype offset, int width, quint64 value) {
  for (int index = 0; index < width; ++index) bytes[offset + index] = static_cast<char>(value >> (8 * index));
}

// A volume's layout as fsck.fat -v reports it.
struct Layout {
  qint64 clusterBytes = 0;
  // A byte offset from the start of the volume; the further copies of the FAT follow at steps of
  // fatBytes.
  qint64 fatStart = 0;
  qint64 fatBytes = 0;
  int fats = 0;
  // The width of a FAT entry: 12, 16 or 32.
  int bits = 0;
  // Counts data clusters only. Numbering starts at 2, so the highest valid number is this plus 1.
  qint64 clusters = 0;
};

// The -n option keeps fsck.fat from writing to the shared image.
Layout layoutOf(const QString& image) {
  const QString report = tool("fsck.fat", {"-v", "-n", image}).text();
  // A pattern that isn't found gives 0, so callers check values such as the width or the number of
  // FATs before relying on them.
  const auto number = [&](const QString& pattern, int group = 1) {
    return QRegularExpression(pattern).match(report).captured(group).toLongLong();
  };
  // One line of the report holds both the number of FATs and the entry width, so it is matched
  // twice with different groups.
  return Layout{number("(\\d+) bytes per cluster"), number("First FAT starts at byte (\\d+)"),
                number("(\\d+) bytes per FAT"),      static_cast<int>(number("(\\d+) FATs, (\\d+) bit entries")),
                static_cast<int>(number("(\\d+) FATs, (\\d+) bit entries", 2)), number("(\\d+) data clusters")};
}

// The clusters mshowfat lists for `path` in `image`, in the chain's order.
QList<quint32> clustersOf(const QString& image, const QString& path) {
  QList<quint32> clusters;
  const QString listing = tool("mshowfat", {"-i", image, "::/" + path}).text();
  // Runs are printed as <first-last>, or <number> for a single cluster: "<5-7> <12>" gives 5, 6,
  // 7, 12. The order is kept, since tests pick clusters by their place in the chain.
  for (auto runs = QRegularExpression("<(\\d+)(?:-(\\d+))?>").globalMatch(listing); runs.hasNext();) {
    const auto run = runs.next();
    const quint32 first = run.captured(1).toUInt();
    const quint32 last = run.captured(2).isEmpty() ? first : run.captured(2).toUInt();
    for (quint32 cluster = first; cluster <= last; ++cluster) clusters.append(cluster);
  }
  return clusters;
}

// Sets the FAT entry of `cluster` to `value` in the FAT numbered `only`, or in every FAT.
void setEntry(QByteArray& volume, const Layout& layout, quint32 cluster, quint32 value, int only = -1) {
  for (int fat = 0; fat < layout.fats; ++fat) {
    // The default of -1 changes every copy, so no intact FAT is left for a reader to use instead.
    if (only >= 0 && fat != only) continue;
    const qint64 base = layout.fatStart + fat * layout.fatBytes;
    if (layout.bits == 12) {
      // Two 12-bit entries share three bytes. Cluster 4 starts at byte 6 and takes the low 12 bits
      // of the pair read there; cluster 5 starts at byte 7 and takes the high 12.
      const qint64 at = base + cluster * 3 / 2;
      const quint64 pair = littleEndian(volume, at, 2);
      // The four bits left over belong to the neighbouring cluster's entry and must survive, or a
      // second chain would be damaged too.
      putLittleEndian(volume, at, 2, cluster % 2 ? (pair & 0x000F) | value << 4 : (pair & 0xF000) | (value & 0xFFF));
    } else if (layout.bits == 16) {
      putLittleEndian(volume, base + cluster * 2, 2, value);
    } else {
      // A FAT32 entry uses only 28 bits; the top four are reserved and kept as they were.
      putLittleEndian(volume, base + cluster * 4, 4, (littleEndian(volume, base + cluster * 4, 4) & 0xF0000000) | value);
    }
  }
}

// Where the folder entry with the 11 bytes `raw` (an 8.3 name as stored) lies.
qsizetype entryAt(const QByteArray& volume, const QByteArray& raw) {
  // Folder entries lie at multiples of 32 bytes, so a match anywhere else is file content and the
  // search goes on. The first aligned match wins.
  for (qsizetype at = volume.indexOf(raw); at >= 0; at = volume.indexOf(raw, at + 1)) {
    if (at % 32 == 0) return at;
  }
  return -1;
}

// The reader on `volume` in memory and on a buffer holding it.
std::vector<std::optional<FatFiles>> readersOn(const QByteArray& volume) {
  // Shared with the second reader, which goes on reading from it after this function returns. The
  // data is set before opening because QBuffer ignores setData while open.
  auto buffer = std::make_shared<QBuffer>();
  buffer->setData(volume);
  buffer->open(QIODevice::ReadOnly);
  std::vector<std::optional<FatFiles>> readers;
  readers.push_back(FatFiles::open(volume));
  readers.push_back(FatFiles::open(buffer, 0, volume.size()));
  return readers;
}

class FatFilesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    directory = new QTemporaryDir;
    // The script gets the folder to fill: it holds both the images and the tree of source files.
    const ToolOutput made = runTool("/bin/bash", {QUORVEL_SOURCE_DIR "/tests/images/make-fat-volumes.sh", directory->path()});
    ASSERT_EQ(made.code, 0) << made.text().toStdString();
  }
  static void TearDownTestSuite() {
    // Deleting the object also removes the folder and every image in it.
    delete directory;
    directory = nullptr;
  }

  static QString path(const QString& name) { return directory->filePath(name); }
  static QByteArray bytes(const QString& name) { return contentOf(path(name)); }
  // The source of a file on the volumes, and so the content a reader must return.
  static QByteArray treeFile(const QString& name) { return bytes("tree/" + name); }

  // One folder for the whole suite, made before the first test and gone after the last; tests must
  // not change the files in it.
  static inline QTemporaryDir* directory = nullptr;
};

}  // namespace

TEST_F(FatFilesTest, ReadsEveryFileOfEachKindOfVolume) {
  const QMap<QString, QByteArray> tree = filesUnder(path("tree"));
  // Guards against a half-built tree, which would pass with fewer files: 150 in "many", 8 gap
  // files, 7 others in the root, 2 in EFI/BOOT and 1 under "deep".
  ASSERT_EQ(tree.size(), 168);
  const std::pair<QString, int> volumes[] = {{"fat12.img", 12}, {"fat16.img", 16}, {"fat16-4k.img", 16}, {"fat32.img", 32}};
  for (const auto& [name, bits] : volumes) {
    SCOPED_TRACE(name.toStdString());
    // The FAT width follows from the number of clusters, so this confirms that the image is of the
    // kind its name says.
    ASSERT_EQ(layoutOf(path(name)).bits, bits);
    const QByteArray volume = bytes(name);
    auto file = std::make_shared<QFile>(path(name));
    ASSERT_TRUE(file->open(QIODevice::ReadOnly));
    auto readers = readersOn(volume);
    // A third reader works on the image file itself, beside the two that hold its bytes in memory.
    readers.push_back(FatFiles::open(file, 0, volume.size()));
    for (const auto& reader : readers) {
      ASSERT_TRUE(reader);
      for (const auto& [where, content] : tree.asKeyValueRange()) {
        // The same file must be found in its own spelling, in upper and lower case, and with a
        // leading slash.
        for (const QString& spelled : {where, where.toUpper(), where.toLower(), "/" + where})
          EXPECT_TRUE(reader->file(spelled) == content) << spelled.toStdString();
        EXPECT_TRUE(reader->exists(where)) << where.toStdString();
      }
    }
  }
}

TEST_F(FatFilesTest, FollowsChainsOfManyClustersAndHoles) {
  for (const QString name : {"fat12.img", "fat16.img", "fat16-4k.img", "fat32.img"}) {
    SCOPED_TRACE(name.toStdString());
    // What the fixtures are meant to be: a chain with holes in it, long chains, a folder of several clusters.
    const QList<quint32> fragmented = clustersOf(path(name), "frag.bin");
    ASSERT_FALSE(fragmented.isEmpty());
    // The chain spans more numbers than it has clusters, so some in between belong to others:
    // clusters 10 to 20 make a span of 11, and a chain of 8 there has holes.
    ASSERT_GT(fragmented.last() - fragmented.first() + 1, static_cast<quint32>(fragmented.size()));
    // big.bin has 700,000 bytes, which is 171 clusters even at 4096 bytes each.
    ASSERT_GE(clustersOf(path(name), "big.bin").size(), 170);
    ASSERT_GE(clustersOf(path(name), "many").size(), 4);

    const auto reader = FatFiles::open(bytes(name));
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->file("frag.bin") == treeFile("frag.bin"));
    EXPECT_TRUE(reader->file("big.bin") == treeFile("big.bin"));
    EXPECT_TRUE(reader->file("many/entry number 150.txt") == treeFile("many/Entry number 150.txt"));
  }
}

TEST_F(FatFilesTest, PathsAndNames) {
  const auto reader = FatFiles::open(bytes("fat16.img"));
  ASSERT_TRUE(reader);
  const QByteArray loader = treeFile("EFI/BOOT/BOOTX64.EFI");
  const QByteArray mixed = treeFile("Mixed Case Name.Efi");
  // A value and no value are different answers: empty.txt gives empty bytes, a missing path gives
  // none. Slashes at the front, at the end or doubled don't matter, but "." and ".." are not
  // resolved.
  const std::pair<QString, std::optional<QByteArray>> files[] = {
      {"EFI/BOOT/BOOTX64.EFI", loader},
      {"efi/boot/bootx64.efi", loader},
      {"/EFI//boot///BootX64.efi/", loader},
      {"Mixed Case Name.Efi", mixed},
      {"MIXED CASE NAME.EFI", mixed},
      {"MIXEDC~1.EFI", mixed},  // the 8.3 name beside the long one
      {"mixedc~1.efi", mixed},
      {"Mixed Case Name", std::nullopt},
      {"CAFÉ ÑANDÚ.TXT", treeFile("Café Ñandú.txt")},
      {"DEEP/A/B/C/D/E/F/G/H/I/DEEP FILE.TXT", treeFile("deep/a/b/c/d/e/f/g/h/i/Deep File.txt")},
      {"empty.txt", QByteArray()},
      {"", std::nullopt},
      {"/", std::nullopt},
      {"EFI", std::nullopt},  // folders have no content
      {"EFI/BOOT", std::nullopt},
      {"readme.txt/more", std::nullopt},
      {"EFI/./BOOT/BOOTX64.EFI", std::nullopt},  // "." and ".." aren't names to look up
      {"EFI/BOOT/../BOOT/BOOTX64.EFI", std::nullopt},
      {"gap01.bin", std::nullopt},  // deleted
      {"gap02.bin", treeFile("gap02.bin")},
      {"QUORVEL", std::nullopt},  // the volume's label
  };
  for (const auto& [where, content] : files) EXPECT_TRUE(reader->file(where) == content) << where.toStdString();

  // Folders exist although they have no content to read. The root itself does not count as an
  // entry, and neither does the volume's label.
  const std::pair<QString, bool> entries[] = {
      {"EFI/BOOT", true},   {"efi", true},        {"EFI/BOOT/BOOTX64.EFI", true}, {"empty.txt", true},
      {"", false},          {"QUORVEL", false},   {"gap01.bin", false},           {"EFI/BOOT/BOOTX64.EFI/x", false},
      {"nothing", false},   {"EFI/nothing", false},
  };
  for (const auto& [where, present] : entries) EXPECT_EQ(reader->exists(where), present) << where.toStdString();
}

TEST_F(FatFilesTest, FoldersListNamesAsTheVolumeSpellsThem) {
  const QByteArray volume = bytes("fat12.img");
  ASSERT_NE(entryAt(volume, "QUORVEL    "), -1);  // the label is an entry of the root folder
  const auto reader = FatFiles::open(volume);
  ASSERT_TRUE(reader);
  // An absent folder becomes an empty list and fails the comparison below. Both sides are sorted
  // because the volume lists entries in stored order.
  QStringList root = reader->folder("").value_or(QStringList());
  root.sort();
  QStringList expected = {"EFI", "readme.txt", "Mixed Case Name.Efi", "deep", "many", "big.bin", "empty.txt",
                          "A long file name, with spaces and more than thirteen characters in it.txt", "Café Ñandú.txt",
                          "frag.bin"};
  // Only the even numbers are left, gap02.bin to gap16.bin; the odd ones were deleted to make
  // holes.
  for (int number = 2; number <= 16; number += 2) expected.append(QString("gap%1.bin").arg(number, 2, 10, QChar('0')));
  expected.sort();
  EXPECT_EQ(root, expected);
  EXPECT_EQ(reader->folder("/"), reader->folder(""));
  // mtools keeps "grubx64.efi" as an 8.3 name with the flags that say it is lower case.
  const qsizetype grub = entryAt(volume, "GRUBX64 EFI");
  ASSERT_GT(grub, 0);
  // In byte 12, 0x08 marks the name as lower case and 0x10 the extension; 0x18 is both.
  ASSERT_EQ(static_cast<quint8>(volume[grub + 12]), 0x18);
  // The entry before it isn't part of a long name (attribute 0x0F), so the lower-case spelling can
  // come only from the flags.
  ASSERT_NE(static_cast<quint8>(volume[grub - 32 + 11]), 0x0F);
  QStringList boot = reader->folder("efi/boot").value_or(QStringList());
  boot.sort();
  EXPECT_EQ(boot, QStringList({"BOOTX64.EFI", "grubx64.efi"}));
  QStringList many = reader->folder("many").value_or(QStringList());
  many.sort();
  QStringList manyExpected;
  for (int number = 1; number <= 150; ++number) manyExpected.append(QString("Entry number %1.txt").arg(number, 3, 10, QChar('0')));
  EXPECT_EQ(many, manyExpected);
  // A file is not an empty folder: asking for its list gives no value.
  EXPECT_EQ(reader->folder("big.bin"), std::nullopt);
  EXPECT_EQ(reader->folder("nothing"), std::nullopt);
}

TEST_F(FatFilesTest, FolderEntriesAsStored) {
  const QByteArray volume = bytes("fat12.img");
  // Stored names have no dot: the name is padded with blanks to 8 bytes and the extension to 3.
  const qsizetype readme = entryAt(volume, "README  TXT");
  const qsizetype mixed = entryAt(volume, "MIXEDC~1EFI");
  // The order matters for the case that ends the folder at readme.txt: EFI, stored before it, must
  // stay and the long name after it must go.
  ASSERT_GT(readme, entryAt(volume, "EFI        "));
  ASSERT_GT(entryAt(volume, "EFI        "), 0);
  ASSERT_GT(mixed, readme);  // the root's entries are in the order they were copied: EFI, readme.txt, Mixed…
  // "Mixed Case Name.Efi" takes two long-name entries, the last part first.
  ASSERT_EQ(static_cast<quint8>(volume[mixed - 64]), 0x42);
  // The 19 characters are split 13 and 6. The low bits number the part and 0x40 marks the last
  // one, so 0x42 is stored first and 0x01 stands next to the 8.3 entry.
  ASSERT_EQ(static_cast<quint8>(volume[mixed - 32]), 0x01);
  // The flags must be set to begin with, or the cases that clear them would change nothing.
  ASSERT_EQ(static_cast<quint8>(volume[readme + 12]), 0x18);

  struct Case {
    const char* what;
    std::function<void(QByteArray&)> damage;
    // Paths with whether each must be found after the damage.
    std::vector<std::pair<QString, bool>> present;
    // Names the root must contain in exactly this spelling; it may contain others.
    QStringList listed;
  };
  const QString longName = "Mixed Case Name.Efi";
  // A long name counts only if all its parts are there, in order, and carry the checksum of the
  // 8.3 name below them; otherwise the file stays reachable by its 8.3 name. Changing "MIXEDC~1"
  // to "MIXEDC~2" therefore loses the long name too. A first byte of 0xE5 marks a deleted entry,
  // so a real one is stored as 0x05; in code page 437 it is σ, which the case flags and the lookup
  // treat like any letter.
  const Case cases[] = {
      {"as made", [](QByteArray&) {}, {{"readme.txt", true}, {longName, true}, {"MIXEDC~1.EFI", true}},
       {"readme.txt", longName}},
      {"long name's checksum not the 8.3 name's",
       [&](QByteArray& bytes) {
         // Byte 13 holds the checksum. Both parts get the same new value, so they still agree with
         // each other and differ only from the 8.3 name.
         for (const qsizetype part : {mixed - 64, mixed - 32}) bytes[part + 13] = static_cast<char>(bytes[part + 13] + 1);
       },
       {{longName, false}, {"MIXEDC~1.EFI", true}}, {"MIXEDC~1.EFI"}},
      {"8.3 name renamed under its long name",
       [&](QByteArray& bytes) { bytes[mixed + 7] = '2'; },
       {{longName, false}, {"MIXEDC~1.EFI", false}, {"MIXEDC~2.EFI", true}}, {"MIXEDC~2.EFI"}},
      {"one part of the long name deleted",
       [&](QByteArray& bytes) { bytes[mixed - 64] = '\xE5'; },
       {{longName, false}, {"MIXEDC~1.EFI", true}}, {"MIXEDC~1.EFI"}},
      {"long-name parts out of order",
       [&](QByteArray& bytes) {
         // A copy of the first entry is taken before it is overwritten, so the two can change
         // places.
         const QByteArray last = bytes.mid(mixed - 64, 32);
         bytes.replace(mixed - 64, 32, bytes.mid(mixed - 32, 32));
         bytes.replace(mixed - 32, 32, last);
       },
       {{longName, false}, {"MIXEDC~1.EFI", true}}, {"MIXEDC~1.EFI"}},
      {"0x05 stands for a first byte of 0xE5", [&](QByteArray& bytes) { bytes[readme] = '\x05'; },
       {{"readme.txt", false}, {"σeadme.txt", true}, {"ΣEADME.TXT", true}}, {"σeadme.txt"}},
      {"no case flags", [&](QByteArray& bytes) { bytes[readme + 12] = 0; }, {{"readme.txt", true}}, {"README.TXT"}},
      {"lower-case name, upper-case extension", [&](QByteArray& bytes) { bytes[readme + 12] = 0x08; },
       {{"readme.txt", true}}, {"readme.TXT"}},
      {"deleted", [&](QByteArray& bytes) { bytes[readme] = '\xE5'; },
       {{"readme.txt", false}, {"EFI/BOOT/BOOTX64.EFI", true}, {longName, true}}, {longName}},
      {"marked as a label", [&](QByteArray& bytes) { bytes[readme + 11] = 0x08; },
       {{"readme.txt", false}, {longName, true}}, {longName}},
      {"the end of the folder", [&](QByteArray& bytes) { bytes[readme] = 0; },
       {{"readme.txt", false}, {"EFI/BOOT/BOOTX64.EFI", true}, {longName, false}, {"big.bin", false}}, {"EFI"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Every case starts from the undamaged volume, where the offsets found above hold.
    QByteArray damaged = volume;
    test.damage(damaged);
    for (const auto& reader : readersOn(damaged)) {
      ASSERT_TRUE(reader);
      for (const auto& [where, present] : test.present) {
        EXPECT_EQ(reader->exists(where), present) << where.toStdString();
        // All paths in these cases name files, so being found and being readable must go together.
        EXPECT_EQ(reader->file(where).has_value(), present) << where.toStdString();
      }
      const QStringList root = reader->folder("").value_or(QStringList());
      for (const QString& name : test.listed) EXPECT_TRUE(root.contains(name)) << name.toStdString();
      // The label is stored as an entry of the root but must not show up as a file, whatever is
      // damaged around it.
      EXPECT_FALSE(root.contains("QUORVEL"));
    }
  }
}

TEST_F(FatFilesTest, DamagedChainsAndSizesReadAbsent) {
  const QString loader = "EFI/BOOT/BOOTX64.EFI";
  for (const QString name : {"fat12.img", "fat16.img", "fat32.img"}) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray volume = bytes(name);
    // The folder's first and last entries, in its own order as mdir lists it.
    const QStringList order = tool("mdir", {"-b", "-i", path(name), "::/many"}).text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(order.size(), 150);
    // Drops the "::/" that mdir puts before each path, leaving "many/" and the name.
    const QString firstEntry = order.first().mid(3);
    const QString lastEntry = order.last().mid(3);
    const Layout layout = layoutOf(path(name));
    const QList<quint32> big = clustersOf(path(name), "big.bin");
    const QList<quint32> many = clustersOf(path(name), "many");
    const qsizetype bigEntry = entryAt(volume, "BIG     BIN");
    const qsizetype manyEntry = entryAt(volume, "MANY       ");
    ASSERT_GE(big.size(), 10);
    ASSERT_GE(many.size(), 4);
    ASSERT_GT(bigEntry, 0);
    ASSERT_GT(manyEntry, 0);
    // The value that marks a bad cluster, at the volume's entry width. It is not a link and not an
    // end.
    const quint32 bad = layout.bits == 12 ? 0xFF7 : layout.bits == 16 ? 0xFFF7 : 0x0FFFFFF7;
    // The value that ends a chain, at the same widths.
    const quint32 end = layout.bits == 12 ? 0xFFF : layout.bits == 16 ? 0xFFFF : 0x0FFFFFFF;
    // The first number past the volume: with 100 clusters the valid ones are 2 to 101, and this is
    // 102.
    const auto beyond = static_cast<quint32>(layout.clusters + 2);  // clusters are numbered from 2
    // A folder entry keeps the low 16 bits of the first cluster at byte 26. Only FAT32 has the
    // high 16 bits, at byte 20.
    const auto startAt = [&](QByteArray& bytes, qsizetype entry, quint32 cluster) {
      putLittleEndian(bytes, entry + 26, 2, cluster & 0xFFFF);
      if (layout.bits == 32) putLittleEndian(bytes, entry + 20, 2, cluster >> 16);
    };

    struct Case {
      const char* what;
      std::function<void(QByteArray&)> damage;
      // A path that must give no content after the damage; the one below must still be readable,
      // so the damage stays local.
      QString absent;
      QString present;
    };
    // Links are changed in every FAT. A file is read whole or not at all: a chain that breaks at
    // its sixth cluster gives no part of big.bin. The same holds for folders: with the link of the
    // second cluster broken, even the first entry is gone, though its own cluster is intact. An
    // early end mark can't be told from a real one, so only the last entry is lost. Byte 28 of the
    // entry holds the size.
    const Case cases[] = {
        {"a chain that comes back", [&](QByteArray& bytes) { setEntry(bytes, layout, big[5], big[2]); }, "big.bin", loader},
        {"a chain that leaves the volume", [&](QByteArray& bytes) { setEntry(bytes, layout, big[5], beyond); }, "big.bin",
         loader},
        {"a free cluster in a chain", [&](QByteArray& bytes) { setEntry(bytes, layout, big[5], 0); }, "big.bin", loader},
        {"a bad cluster in a chain", [&](QByteArray& bytes) { setEntry(bytes, layout, big[5], bad); }, "big.bin", loader},
        {"a chain shorter than the size", [&](QByteArray& bytes) { setEntry(bytes, layout, big[5], end); }, "big.bin",
         loader},
        {"a file starting past the volume", [&](QByteArray& bytes) { startAt(bytes, bigEntry, beyond); }, "big.bin", loader},
        {"a file of some size starting nowhere", [&](QByteArray& bytes) { startAt(bytes, bigEntry, 0); }, "big.bin", loader},
        {"a size one cluster past the chain",
         [&](QByteArray& bytes) { putLittleEndian(bytes, bigEntry + 28, 4, 700000 + layout.clusterBytes); }, "big.bin",
         loader},
        {"a size of 32 MiB", [&](QByteArray& bytes) { putLittleEndian(bytes, bigEntry + 28, 4, FatFiles::fileLimit); },
         "big.bin", loader},
        {"a size of 4 GiB", [&](QByteArray& bytes) { putLittleEndian(bytes, bigEntry + 28, 4, 0xFFFFFFFF); }, "big.bin",
         loader},
        {"a folder whose chain comes back", [&](QByteArray& bytes) { setEntry(bytes, layout, many[1], many[0]); },
         firstEntry, loader},
        {"a folder whose chain leaves the volume", [&](QByteArray& bytes) { setEntry(bytes, layout, many[1], beyond); },
         firstEntry, loader},
        {"a folder chained to itself", [&](QByteArray& bytes) { setEntry(bytes, layout, many[0], many[0]); }, firstEntry,
         loader},
        // Nothing tells a folder cut short from a full one: what its clusters hold is read.
        {"a folder whose chain ends early", [&](QByteArray& bytes) { setEntry(bytes, layout, many[1], end); }, lastEntry,
         firstEntry},
        // Cluster 0 would be the root folder: "many/readme.txt" must not be found there.
        {"a folder starting nowhere", [&](QByteArray& bytes) { startAt(bytes, manyEntry, 0); }, "many/readme.txt",
         loader},
    };
    for (const Case& test : cases) {
      SCOPED_TRACE(test.what);
      // A fresh copy, so one case's broken links never mix with the next.
      QByteArray damaged = volume;
      test.damage(damaged);
      for (const auto& reader : readersOn(damaged)) {
        ASSERT_TRUE(reader);
        EXPECT_FALSE(reader->file(test.absent).has_value()) << test.absent.toStdString();
        EXPECT_TRUE(reader->file(test.present).has_value()) << test.present.toStdString();
      }
    }
  }
}

TEST_F(FatFilesTest, ReadsTheActiveFatWhenMirroringIsOff) {
  const QByteArray volume = bytes("fat32.img");
  const Layout layout = layoutOf(path("fat32.img"));
  const QList<quint32> big = clustersOf(path("fat32.img"), "big.bin");
  // With two FATs, numbers 0 and 1 can be selected, and 2 is the first that doesn't exist.
  ASSERT_EQ(layout.fats, 2);
  ASSERT_GE(big.size(), 10);
  QByteArray damaged = volume;
  setEntry(damaged, layout, big[5], 0, 0);  // only the first FAT is damaged
  // The extended flags: bit 7 turns mirroring off, the low bits number the FAT in use.
  const std::pair<quint16, std::optional<bool>> cases[] = {{0x0000, false}, {0x0080, false}, {0x0081, true},
                                                           {0x0001, false}, {0x0082, std::nullopt}};
  // Reading works only when the intact second FAT is chosen: 0x0081 turns mirroring off and names
  // FAT 1. With 0x0001 mirroring is still on, so the number is ignored and the damaged first FAT
  // is used. 0x0082 names a FAT that isn't there, so the volume must not open; that is what the
  // absent value stands for.
  for (const auto& [flags, readable] : cases) {
    SCOPED_TRACE(flags);
    putLittleEndian(damaged, 40, 2, flags);
    const auto reader = FatFiles::open(damaged);
    ASSERT_EQ(reader.has_value(), readable.has_value());
    if (reader) {
      EXPECT_EQ(reader->file("big.bin").has_value(), *readable);
    }
  }
}

TEST_F(FatFilesTest, RefusesWhatIsNoWholeFatVolume) {
  const QByteArray fat12 = bytes("fat12.img");
  const QByteArray fat16 = bytes("fat16.img");
  const QByteArray fat32 = bytes("fat32.img");
  const Layout layout32 = layoutOf(path("fat32.img"));
  // Confirms the real count, so that 32769 in the cases is exactly one sector more than the image
  // holds.
  ASSERT_EQ(littleEndian(fat16, 19, 2), 32768u);  // the 16-bit count of sectors
  // Takes the volume by value, so the good one stays as it was for the next case.
  const auto patched = [](QByteArray volume, qsizetype offset, int width, quint64 value) {
    putLittleEndian(volume, offset, width, value);
    return volume;
  };
  // The patched cases each change one field of a volume that otherwise opens, so that field alone
  // must make the reader refuse. A FAT of 8 sectors shows the arithmetic: 4096 bytes hold 2048
  // entries of 16 bits, while a FAT16 volume has at least 4085 clusters. The signature 0xAA55 is
  // stored as 55 AA, and noise that ends its first sector with it must still be refused.
  const std::pair<const char*, QByteArray> cases[] = {
      {"256 bytes a sector", patched(fat16, 11, 2, 256)},
      {"1000 bytes a sector", patched(fat16, 11, 2, 1000)},
      {"8192 bytes a sector", patched(fat16, 11, 2, 8192)},
      {"no sectors a cluster", patched(fat16, 13, 1, 0)},
      {"3 sectors a cluster", patched(fat16, 13, 1, 3)},
      {"no reserved sectors", patched(fat16, 14, 2, 0)},
      {"no FAT", patched(fat16, 16, 1, 0)},
      {"an empty FAT", patched(fat16, 22, 2, 0)},
      {"no root folder", patched(fat16, 17, 2, 0)},
      {"no root folder on FAT12", patched(fat12, 17, 2, 0)},
      {"more sectors than bytes", patched(fat16, 19, 2, 32769)},
      {"a FAT too small for the clusters", patched(fat16, 22, 2, 8)},
      {"no boot signature", patched(fat16, 510, 2, 0)},
      {"FAT32 root at cluster 0", patched(fat32, 44, 4, 0)},
      {"FAT32 root at cluster 1", patched(fat32, 44, 4, 1)},
      {"FAT32 root past the volume", patched(fat32, 44, 4, layout32.clusters + 2)},
      {"FAT32 with a 16-bit FAT size", patched(fat32, 22, 2, 1)},
      {"FAT32 with more sectors than bytes", patched(fat32, 32, 4, 0xFFFFFFFF)},
      {"cut in half", fat16.first(fat16.size() / 2)},
      {"a byte short", fat16.first(fat16.size() - 1)},
      {"only the boot sector", fat16.first(512)},
      {"nothing", QByteArray()},
      {"zeros", QByteArray(1024 * 1024, '\0')},
      {"noise", randomBytes(1024 * 1024, 7)},
      {"noise with a boot signature", patched(randomBytes(1024 * 1024, 8), 510, 2, 0xAA55)},
  };
  for (const auto& [what, volume] : cases) {
    SCOPED_TRACE(what);
    for (const auto& reader : readersOn(volume)) EXPECT_FALSE(reader.has_value());
  }
  // The unpatched volume opens both ways, so the refusals above come from the changes.
  for (const auto& reader : readersOn(fat16)) EXPECT_TRUE(reader.has_value());

  // The device exists but was never opened for reading; like the null device below, it must give
  // no reader.
  auto unopened = std::make_shared<QFile>(path("fat16.img"));
  EXPECT_FALSE(FatFiles::open(unopened, 0, fat16.size()));
  EXPECT_FALSE(FatFiles::open(std::shared_ptr<QIODevice>(), 0, fat16.size()));
}

TEST_F(FatFilesTest, ReadsAnElToritoBootImageInMemory) {
  const auto iso = ISO9660::open(path("eltorito.iso"));
  ASSERT_TRUE(iso);
  const auto image = iso->efiBootImage();
  ASSERT_TRUE(image);
  // The size of a 1.44 MB floppy, 1,474,560 bytes: the boot image comes whole, as the FAT volume
  // in it needs.
  ASSERT_EQ(image->size(), 1440 * 1024);
  const auto reader = FatFiles::open(*image);
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->file("EFI/BOOT/BOOTX64.EFI") == treeFile("EFI/BOOT/BOOTX64.EFI"));
  EXPECT_TRUE(reader->file("efi/boot/bootx64.efi") == treeFile("EFI/BOOT/BOOTX64.EFI"));
  // A name that isn't in the image must stay absent, so the two matches above mean something.
  EXPECT_FALSE(reader->exists("EFI/BOOT/BOOTAA64.EFI"));
}

TEST_F(FatFilesTest, ReadsAPartitionInsideADiskImage) {
  constexpr qint64 MiB = 1024 * 1024;
  // Each volume starts 1 MiB into its disk image; the second value is its length in bytes,
  // 67,584,000 for the first.
  const std::pair<QString, qint64> disks[] = {{"gpt.img", 132000 * 512}, {"mbr.img", 16 * MiB}};
  for (const auto& [name, size] : disks) {
    SCOPED_TRACE(name.toStdString());
    auto disk = std::make_shared<QFile>(path(name));
    ASSERT_TRUE(disk->open(QIODevice::ReadOnly));
    // The reader gets the whole disk plus a start and a length, and paths and clusters then count
    // from that start.
    const auto reader = FatFiles::open(disk, MiB, size);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->file("EFI/BOOT/BOOTX64.EFI") == treeFile("EFI/BOOT/BOOTX64.EFI"));
    EXPECT_FALSE(FatFiles::open(disk, 0, size));                   // the partition table's sector
    EXPECT_FALSE(FatFiles::open(disk, MiB, size / 2));             // less than the volume
    EXPECT_FALSE(FatFiles::open(disk, MiB, disk->size()));         // past the image's end
    // A start before the device's beginning is refused like a range past its end.
    EXPECT_FALSE(FatFiles::open(disk, -MiB, size));
  }
  auto disk = std::make_shared<QFile>(path("gpt.img"));
  ASSERT_TRUE(disk->open(QIODevice::ReadOnly));
  const auto reader = FatFiles::open(disk, MiB, 132000 * 512);
  ASSERT_TRUE(reader);
  // A chain with holes and a folder of several clusters take many separate reads, and each must
  // have the partition's start added to it.
  EXPECT_TRUE(reader->file("frag.bin") == treeFile("frag.bin"));
  EXPECT_TRUE(reader->file("many/Entry number 077.txt") == treeFile("many/Entry number 077.txt"));
}
