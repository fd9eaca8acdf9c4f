// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/downloads/ImageCache.h"

#include "RecordingScript.h"  // texts printed as texts
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <limits>

using namespace quorvel;

namespace quorvel {
void PrintTo(const CachedImage& image, std::ostream* out) {
  *out << '{' << image.key.left(12).toStdString() << "… " << image.name.toStdString() << ' ' << image.path.toStdString() << ' '
       << image.size << ' ' << image.lastUsed.toString(Qt::ISODateWithMs).toStdString() << (image.complete ? "" : " incomplete") << '}';
}
}  // namespace quorvel

namespace {

const QString keyA = QString(64, u'a');
const QString keyB = QString(64, u'b');
const QString keyC = QString(128, u'c');
const QString keyD = QStringLiteral("address-") + QString(32, u'd');
const QDateTime day = QDateTime::fromSecsSinceEpoch(1'700'000'000);

void setTime(const QString& path, const QDateTime& time) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime)) << path.toStdString();
}

// A file of `size` bytes, last modified at `time`.
void putAt(const QString& path, qint64 size, const QDateTime& time) {
  fakes::putFile(path, QByteArray(size, 'x'));
  setTime(path, time);
}

std::vector<QString> keysOf(const std::vector<CachedImage>& images) {
  std::vector<QString> keys;
  for (const CachedImage& image : images) keys.push_back(image.key);
  return keys;
}

// A cache of complete images, `size` bytes each, used an hour apart in the
// order given (the first longest ago).
struct Cache {
  explicit Cache(const std::vector<QString>& keys, qint64 size = 100) : cache(dir.path()) {
    for (std::size_t index = 0; index < keys.size(); ++index) {
      const QString folder = cache.folderFor(keys[index]);
      putAt(folder + QStringLiteral("/image-%1.iso").arg(index), size, day);
      putAt(folder + "/used", 0, day.addSecs(3600 * qint64(index)));
    }
  }
  QTemporaryDir dir;
  ImageCache cache;
};

}  // namespace

TEST(ImageCache, KeysAreTheDigestsHexOrTheAddresssHash) {
  const struct {
    QByteArray digest;
    QString key;
  } digests[] = {
      {QByteArray(64, 'A'), keyA},  // either case, kept lowercase
      {QByteArray(128, 'c'), keyC},
      {QByteArray(64, '0') + "", QString(64, u'0')},
      {QByteArray(63, 'a'), {}},   // neither SHA-256 nor SHA-512
      {QByteArray(40, 'a'), {}},
      {QByteArray(63, 'a') + "g", {}},
      {QByteArray(62, 'a') + "/.", {}},
      {{}, {}},
  };
  for (const auto& [digest, key] : digests) EXPECT_EQ(ImageCache::keyForDigest(digest), key) << digest.constData();

  const QString key = ImageCache::keyForAddress(QUrl("https://cdimage.example.org/debian-13.iso"));
  EXPECT_TRUE(key.startsWith("address-"));
  EXPECT_EQ(key.size(), 8 + 32);
  EXPECT_TRUE(ImageCache::isKey(key));
  EXPECT_EQ(ImageCache::keyForAddress(QUrl("https://cdimage.example.org/debian-13.iso#part")), key);
  EXPECT_NE(ImageCache::keyForAddress(QUrl("https://cdimage.example.org/debian-12.iso")), key);

  for (const QString& good : {keyA, keyC, keyD}) EXPECT_TRUE(ImageCache::isKey(good)) << good.toStdString();
  for (const QString& bad : {QString(64, u'A'), QString(40, u'a'), QStringLiteral("address-") + QString(31, u'd'),
                             QStringLiteral("address-") + QString(32, u'D'), QStringLiteral(".."), QString()})
    EXPECT_FALSE(ImageCache::isKey(bad)) << bad.toStdString();
}

TEST(ImageCache, ListsCompleteAndIncompleteImagesOnly) {
  QTemporaryDir dir;
  ImageCache cache(dir.path());
  EXPECT_TRUE(cache.entries().empty());  // no folder yet

  // A complete image, with its time of use and a file manager's own file.
  putAt(cache.folderFor(keyA) + "/debian-13.iso", 300, day);
  putAt(cache.folderFor(keyA) + "/used", 0, day.addDays(2));
  putAt(cache.folderFor(keyA) + "/.DS_Store", 20, day.addDays(3));
  // An image never marked used: its own time counts.
  putAt(cache.folderFor(keyD) + "/ubuntu.iso", 100, day.addDays(1));
  // A download that stopped.
  putAt(cache.folderFor(keyC) + "/fedora.iso.part", 50, day);
  putAt(cache.folderFor(keyC) + "/fedora.iso.part.version", 10, day);
  // A stray file, folders of other names, a key folder with nothing in it to show.
  putAt(dir.filePath("images/stray.iso"), 10, day);
  putAt(dir.filePath("images/") + QString(64, u'A') + "/x.iso", 10, day);
  putAt(dir.filePath("images/notakey/x.iso"), 10, day);
  putAt(cache.folderFor(keyB) + "/used", 0, day);
  putAt(cache.folderFor(keyB) + "/x.iso.part.version", 10, day);

  const std::vector<CachedImage> expected{
      {keyA, "debian-13.iso", cache.folderFor(keyA) + "/debian-13.iso", 320, day.addDays(2), true},
      {keyD, "ubuntu.iso", cache.folderFor(keyD) + "/ubuntu.iso", 100, day.addDays(1), true},
      {keyC, "fedora.iso", cache.folderFor(keyC) + "/fedora.iso.part", 60, day, false},
  };
  EXPECT_EQ(cache.entries(), expected);
  EXPECT_EQ(cache.find(keyC), expected[2]);
  EXPECT_EQ(cache.find(keyB), std::nullopt);
  EXPECT_EQ(cache.find(QString(64, u'A')), std::nullopt);
  EXPECT_EQ(cache.folderFor(keyA), dir.path() + "/images/" + keyA);
}

TEST(ImageCache, TouchingPutsAnImageFirst) {
  Cache made({keyA, keyB, keyD});
  EXPECT_EQ(keysOf(made.cache.entries()), (std::vector<QString>{keyD, keyB, keyA}));
  made.cache.touch(keyA);
  EXPECT_EQ(keysOf(made.cache.entries()), (std::vector<QString>{keyA, keyD, keyB}));
  // An image without its mark of use gets one (a file system's times may be as coarse as seconds).
  QFile::remove(made.cache.folderFor(keyB) + "/used");
  const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
  made.cache.touch(keyB);
  EXPECT_TRUE(QFileInfo(made.cache.folderFor(keyB) + "/used").isFile());
  EXPECT_GE(made.cache.find(keyB)->lastUsed, before);
  // Nothing is made for an image that isn't there.
  made.cache.touch(keyC);
  EXPECT_FALSE(QFileInfo::exists(made.cache.folderFor(keyC)));
}

TEST(ImageCache, RemovesByKeyOrName) {
  Cache made({keyA, keyB, keyD});
  // Two images under one name: by name, which is meant can't be told.
  putAt(made.cache.folderFor(keyC) + "/image-0.iso", 10, day);
  EXPECT_FALSE(made.cache.remove("image-0.iso"));
  EXPECT_FALSE(made.cache.remove("no-such.iso"));
  EXPECT_FALSE(made.cache.remove(QString(64, u'e')));
  EXPECT_EQ(made.cache.entries().size(), 4u);

  EXPECT_TRUE(made.cache.remove(keyC));
  EXPECT_FALSE(QFileInfo::exists(made.cache.folderFor(keyC)));
  EXPECT_TRUE(made.cache.remove("image-0.iso"));  // now only one
  EXPECT_TRUE(made.cache.remove(keyD));
  EXPECT_EQ(keysOf(made.cache.entries()), std::vector<QString>{keyB});
  EXPECT_FALSE(QFileInfo::exists(made.cache.folderFor(keyA)));
}

TEST(ImageCache, ClearingLeavesWhatIsntTheCaches) {
  Cache made({keyA, keyB}, 1000);
  putAt(made.cache.folderFor(keyC) + "/x.iso.part", 70, day);
  putAt(made.cache.folderFor(keyC) + "/x.iso.part.version", 5, day);
  putAt(made.dir.filePath("images/stray.iso"), 10, day);
  putAt(made.dir.filePath("images/notakey/x.iso"), 10, day);
  EXPECT_EQ(made.cache.clear(), 2075);
  EXPECT_TRUE(made.cache.entries().empty());
  EXPECT_EQ(QDir(made.dir.filePath("images")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            (QStringList{"notakey", "stray.iso"}));
  EXPECT_EQ(made.cache.clear(), 0);
}

TEST(ImageCache, MakesRoomFromTheLongestUnused) {
  const struct {
    const char* what;
    qint64 incoming;
    QString keep;
    CachePolicy policy;
    std::vector<QString> left;
  } cases[] = {
      {"room enough", 100, {}, {.cap = 500}, {keyD, keyC, keyB, keyA}},
      {"one out", 150, {}, {.cap = 500}, {keyD, keyC, keyB}},
      {"two out", 250, {}, {.cap = 500}, {keyD, keyC}},
      {"never the kept one", 250, keyA, {.cap = 500}, {keyD, keyC, keyA}},
      // The kept one's partial download is part of what comes in.
      {"the kept one counted once", 100, keyD, {.cap = 400}, {keyD, keyC, keyB, keyA}},
      {"more than the cap: all but the kept one", 900, keyB, {.cap = 500}, {keyB}},
      {"keeping off: nothing changes", 900, {}, {.enabled = false, .cap = 500}, {keyD, keyC, keyB, keyA}},
  };
  for (const auto& testCase : cases) {
    Cache made({keyA, keyB, keyC, keyD});
    made.cache.makeRoom(testCase.incoming, testCase.keep, testCase.policy);
    EXPECT_EQ(keysOf(made.cache.entries()), testCase.left) << testCase.what;
  }
}

TEST(ImageCache, KeepsADownloadWhereTheVolumeAndTheCapAllow) {
  QTemporaryDir dir;
  const qint64 room = QStorageInfo(dir.path()).bytesAvailable();
  ASSERT_GT(room, 1'000'000);
  const qint64 most = std::numeric_limits<qint64>::max();
  const struct {
    const char* what;
    qint64 size;
    CachePolicy policy;
    bool kept;
  } cases[] = {
      {"small, room to spare", 1000, {.cap = most, .spare = 0}, true},
      {"exactly the cap", 1000, {.cap = 1000, .spare = 0}, true},
      {"over the cap", 1001, {.cap = 1000, .spare = 0}, false},
      {"keeping off", 1000, {.enabled = false, .cap = most, .spare = 0}, false},
      {"an unknown size", -1, {.cap = most, .spare = 0}, false},
      {"more than the volume holds", room + 1'000'000'000'000, {.cap = most, .spare = 0}, false},
      // A gigabyte past what is free now: other programs free space while this runs.
      {"too little spare left", 1000, {.cap = most, .spare = room + 1'000'000'000}, false},
      {"a spare no volume has", 1000, {.cap = most, .spare = most}, false},
  };
  // The folder not made yet: the volume it will be on.
  for (const QString& root : {dir.path(), dir.filePath("not/made/yet")}) {
    const ImageCache cache(root);
    for (const auto& testCase : cases)
      EXPECT_EQ(cache.mayKeep(testCase.size, testCase.policy), testCase.kept) << testCase.what << " in " << root.toStdString();
  }
}

// Links planted in the cache: what they point to outside it stays, whatever is removed.
TEST(ImageCache, NeverFollowsALinkOutOfTheCache) {
  QTemporaryDir outside;
  putAt(outside.filePath("precious.iso"), 100, day);
  putAt(outside.filePath("folder/precious.iso"), 100, day);
  putAt(outside.filePath("folder/used"), 0, day);
  putAt(outside.filePath("mark"), 0, day);
  const auto outsideIntact = [&] {
    EXPECT_EQ(fakes::filesUnder(outside.path()).keys(), (QStringList{"folder/precious.iso", "folder/used", "mark", "precious.iso"}));
    EXPECT_EQ(QFileInfo(outside.filePath("mark")).lastModified(), day);
    EXPECT_EQ(QFileInfo(outside.filePath("folder/used")).lastModified(), day);
  };

  Cache made({keyA, keyB});
  const QString images = made.dir.filePath("images");
  // An image that is a link, a key folder that is a link, a mark of use that is one.
  ASSERT_TRUE(QFile::link(outside.filePath("precious.iso"), made.cache.folderFor(keyA) + "/linked.iso"));
  ASSERT_TRUE(QFile::link(outside.filePath("folder"), made.cache.folderFor(keyC)));
  QFile::remove(made.cache.folderFor(keyB) + "/used");
  ASSERT_TRUE(QFile::link(outside.filePath("mark"), made.cache.folderFor(keyB) + "/used"));

  // The linked mark doesn't count: B was last used when its image was made, as A was.
  EXPECT_EQ(keysOf(made.cache.entries()), (std::vector<QString>{keyA, keyB}));
  EXPECT_EQ(made.cache.find(keyB)->lastUsed, day);
  EXPECT_EQ(made.cache.find(keyC), std::nullopt);
  made.cache.touch(keyB);
  made.cache.touch(keyC);
  outsideIntact();

  EXPECT_FALSE(made.cache.remove(keyA));  // its image went; the link and so its folder stay
  EXPECT_FALSE(QFileInfo::exists(made.cache.folderFor(keyA) + "/image-0.iso"));
  EXPECT_FALSE(made.cache.remove(keyC));
  EXPECT_EQ(made.cache.clear(), 100);
  outsideIntact();

  // The images folder itself a link: nothing in it is listed or removed.
  QDir(images).removeRecursively();
  ASSERT_TRUE(QFile::link(outside.path(), images));
  putAt(outside.filePath(keyD + "/x.iso"), 10, day);
  EXPECT_TRUE(made.cache.entries().empty());
  EXPECT_FALSE(made.cache.remove(keyD));
  EXPECT_EQ(made.cache.clear(), 0);
  made.cache.makeRoom(1000, {}, {.cap = 0});
  EXPECT_TRUE(QFileInfo::exists(outside.filePath(keyD + "/x.iso")));
  QDir(outside.filePath(keyD)).removeRecursively();
  outsideIntact();
}
