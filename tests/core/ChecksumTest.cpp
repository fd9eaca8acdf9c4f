// SPDX-License-Identifier: GPL-3.0-or-later
// Checksum files as distributions publish them, found beside the image and
// read; digests a user pastes.
#include "core/checksums/FileDigest.h"
#include "core//checksums/ChecksumSearch.h"
#include "core/checksums/PublisherCheck.h"

#include "RecordingScript.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

namespace {

QByteArray fixture(const QString& name) {
  QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/fixtures/checksums/") + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// An image of a few blocks and its SHA-256 in hex.
QByteArray makeImage(const QString& path) {
  QByteArray bytes;
  for (int index = 0; index < 300'000; ++index) bytes.append(char(index * 7 % 251));
  writeFile(path, bytes);
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

const struct Layout {
  const char* distribution;
  const char* fixture;
  const char* listName;
  const char* image;
  bool clearsigned;
} layouts[] = {
    {"Debian", "debian-SHA256SUMS", "SHA256SUMS", "debian-12.5.0-amd64-DVD-1.iso", false},
    {"Ubuntu", "ubuntu-SHA256SUMS", "SHA256SUMS", "ubuntu-24.04-desktop-amd64.iso", false},
    {"Fedora", "fedora-CHECKSUM", "Fedora-Workstation-40-1.14-x86_64-CHECKSUM", "Fedora-Workstation-Live-x86_64-40-1.14.iso", true},
    {"Arch", "arch-sha256sums.txt", "sha256sums.txt", "archlinux-2024.06.01-x86_64.iso", false},
    // The "Current" file's list names the snapshot it stands for.
    {"openSUSE", "opensuse-Current.iso.sha256", "openSUSE-Tumbleweed-DVD-x86_64-Current.iso.sha256",
     "openSUSE-Tumbleweed-DVD-x86_64-Current.iso", false},
};

}  // namespace

TEST(Checksums, DistributionsLayoutsMatchOrNot) {
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.distribution);
    QTemporaryDir directory;
    const QString image = directory.filePath(layout.image);
    const QByteArray digest = makeImage(image);
    const QString list = directory.filePath(layout.listName);
    writeFile(list, fixture(layout.fixture).replace("@DIGEST@", digest));
    writeFile(directory.filePath("other.iso"), "other");

    const std::optional<PublishedChecksum> found = findPublishedChecksum(image);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, list);
    EXPECT_EQ(found->clearsigned, layout.clearsigned);
    EXPECT_EQ(found->entry.digest, digest);
    // As the window's source check judges it: the file's digest, then the verdict.
    const auto judged = [&] {
      const auto fileDigestNow = fileDigest(image, found->entry.algorithm, [](qint64, qint64) { return true; });
      return judge(fileDigestNow.value_or(QByteArray()), *found);
    };
    const PublisherVerdict matched = judged();
    EXPECT_EQ(matched.match, PublisherVerdict::Match::matches);
    EXPECT_EQ(matched.listName, QString(layout.listName));

    // One byte of the image changed: it no longer matches.
    QFile changed(image);
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    changed.seek(123'456);
    changed.write("X");
    changed.close();
    EXPECT_EQ(judged().match, PublisherVerdict::Match::differs);

    // An image no list names.
    EXPECT_EQ(findPublishedChecksum(directory.filePath("other.iso")), std::nullopt);
  }
}

// The names a search tries, in its order, from a folder's listing or none
// (as for a server that lists no folder): the same for a local folder and
// a web server's index.
TEST(Checksums, CandidateNamesFromAFoldersListing) {
  const auto fixedFor = [](const QString& image) {
    return QStringList{image + ".sha256", image + ".sha256sum", image + ".sha512", image + ".sha512sum",
                       image + ".sha256.txt", image + "-CHECKSUM", image + ".CHECKSUM", "SHA256SUMS", "SHA512SUMS",
                       "sha256sum.txt", "sha256sums.txt", "SHA256SUMS.txt", "CHECKSUM", "CHECKSUMS.TXT"};
  };
  QStringList many;
  for (int index = 0; index < 40; ++index) many << QString("list-%1.sha256").arg(index, 2, 10, QChar('0'));
  const struct {
    const char* image;
    QStringList entries;
    QStringList names;
  } cases[] = {
      {"debian.iso", {}, fixedFor("debian.iso")},
      // Patterns in any case, in the listing's order; each name once.
      {"debian.iso",
       {"zz.sha256", "notes.txt", "SHA256SUMS", "Fedora-40-x86_64-CHECKSUM", "UPPER.SHA256", "a.sha512sum", "a.sha256sum",
        "a.sha512", "debian.iso.sha256", "SHA256SUMS.gpg", "zz.sha256"},
       fixedFor("debian.iso") + QStringList{"zz.sha256", "Fedora-40-x86_64-CHECKSUM", "UPPER.SHA256", "a.sha512sum",
                                            "a.sha256sum", "a.sha512"}},
      // A compressed image: then the decompressed image's fixed names.
      {"disk.img.xz", {"disk.img.sha256", "other.sha512"},
       fixedFor("disk.img.xz") + QStringList{"disk.img.sha256", "other.sha512"} +
           fixedFor("disk.img").mid(1, 6)},
      // A folder of many lists: the first 32 of them.
      {"debian.iso", many, fixedFor("debian.iso") + many.mid(0, 32)},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.image);
    EXPECT_EQ(checksumListNames(testCase.image, testCase.entries), testCase.names);
  }
}

TEST(Checksums, LinesInEveryFormAndNothingElse) {
  const QByteArray a(64, 'a');
  const QByteArray b(128, 'b');
  const QByteArray text = "# comment\r\n" + a.toUpper() + "  dir/one.iso\r\n" + b + " *two.img\n" + "SHA512 (three.iso) = " + b +
                          "\nSHA256(four.iso)= " + a + "\n" + a + " five.iso\n" +
                          // Wrong lengths, a tag that disagrees with its digest, no name: not entries.
                          a.left(63) + "  short.iso\nSHA256 (six.iso) = " + b + "\n" + a + "\nnot a checksum line\n";
  const ChecksumList list = ChecksumList::parse(text);
  EXPECT_FALSE(list.clearsigned);
  using enum DigestAlgorithm;
  EXPECT_EQ(list.entries, (QList<ChecksumEntry>{{sha256, a, "dir/one.iso"},
                                                {sha512, b, "two.img"},
                                                {sha512, b, "three.iso"},
                                                {sha256, a, "four.iso"},
                                                {sha256, a, "five.iso"}}));
  EXPECT_EQ(list.entryFor("one.iso"), (ChecksumEntry{sha256, a, "dir/one.iso"}));
  EXPECT_EQ(list.entryFor("six.iso"), std::nullopt);
  // A bare digest counts only for the file the list is named after.
  EXPECT_EQ(ChecksumList::parse(a + "\n", "x.iso").entries, (QList<ChecksumEntry>{{sha256, a, "x.iso"}}));
  // A line with a NUL in it is no one's word; the list's other lines are.
  EXPECT_EQ(ChecksumList::parse(a + "  one.iso\n" + a + "  two.iso" + QByteArray(1, '\0') + "\n" + QByteArray(1, '\0')).entries,
            (QList<ChecksumEntry>{{sha256, a, "one.iso"}}));
  // Only the signed part of a clearsigned list counts: lines around it are no one's word.
  const QByteArray signedList = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n- " + a + "  in.iso\n" +
                                "-----BEGIN PGP SIGNATURE-----\n\nAAAA\n-----END PGP SIGNATURE-----\n" + a +
                                "  after.iso\n";
  const ChecksumList clearsigned = ChecksumList::parse(signedList);
  EXPECT_TRUE(clearsigned.clearsigned);
  EXPECT_EQ(clearsigned.entries, (QList<ChecksumEntry>{{sha256, a, "in.iso"}}));
  // Both listed: SHA-256, which the writer computes anyway.
  EXPECT_EQ(ChecksumList::parse(b + "  x.iso\n" + a + "  x.iso\n").entryFor("x.iso")->algorithm, sha256);
}

TEST(Checksums, OnlySmallRegularFilesAreRead) {
  QTemporaryDir directory;
  const QString image = directory.filePath("debian.iso");
  const QByteArray digest = makeImage(image);
  QTemporaryDir elsewhere;
  const QString list = digest + "  debian.iso\n";

  // A FIFO (never opened to block), a device, and a list past the size bound, in the names looked at first.
  ASSERT_EQ(::mkfifo(QFile::encodeName(directory.filePath("debian.iso.sha256")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", directory.filePath("debian.iso.sha256sum")));
  writeFile(directory.filePath("SHA256SUMS"), QByteArray(5 * 1024 * 1024, '#') + "\n" + list.toUtf8());
  EXPECT_EQ(findPublishedChecksum(image), std::nullopt);

  // A link to a list elsewhere is read as the list it points to.
  writeFile(elsewhere.filePath("list"), list.toUtf8());
  ASSERT_TRUE(QFile::link(elsewhere.filePath("list"), directory.filePath("sha256sum.txt")));
  const auto found = findPublishedChecksum(image);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->entry.digest, digest);
  EXPECT_EQ(found->path, directory.filePath("sha256sum.txt"));

  // Its signature is the file beside it.
  writeFile(directory.filePath("sha256sum.txt.sign"), "signature");
  EXPECT_EQ(findPublishedChecksum(image)->signaturePath, directory.filePath("sha256sum.txt.sign"));
}

// What a list says of an image when it names it twice, or names only its
// decompressed form (publishers give either for a compressed image).
TEST(Checksums, ContradictionsAndDecompressedNames) {
  using M = PublisherVerdict::Match;
  const QByteArray a(64, 'a'), b(64, 'b'), c(128, 'c');
  const struct {
    const char* name;
    const char* image;
    const char* listName;
    QByteArray list;
    std::optional<M> verdict;  // on an image whose file digest is `a`
  } cases[] = {
      {"listed once", "disk.img", "SHA256SUMS", a + "  disk.img\n", M::matches},
      {"twice, one digest", "disk.img", "SHA256SUMS", a + "  disk.img\n" + a + "  ./disk.img\n", M::matches},
      {"twice, two digests", "disk.img", "SHA256SUMS", a + "  disk.img\n" + b + "  disk.img\n", M::contradictory},
      {"two digests, the wrong one last", "disk.img", "SHA256SUMS", b + "  disk.img\n" + a + "  disk.img\n", M::contradictory},
      {"SHA-256 and SHA-512 of it", "disk.img", "SHA256SUMS", c + "  disk.img\n" + a + "  disk.img\n", M::matches},
      {"only the decompressed image", "disk.img.xz", "SHA256SUMS", b + "  disk.img\n", M::atWrite},
      {"the decompressed image's own list", "disk.img.xz", "disk.img.sha256", b + "\n", M::atWrite},
      {"both: the download's first", "disk.img.xz", "SHA256SUMS", b + "  disk.img\n" + a + "  disk.img.xz\n", M::matches},
      {"an image that isn't compressed", "disk.img", "SHA256SUMS", b + "  disk\n", std::nullopt},
      // GParted's and Clonezilla's: BLAKE2 and BLAKE3 digests as long as SHA-512's and SHA-256's, told apart by section.
      {"sections of several algorithms", "disk.iso", "CHECKSUMS.TXT",
       "### MD5SUMS:\n" + QByteArray(32, 'e') + "  disk.iso\n### SHA256SUMS:\n" + a + "  disk.iso\n### SHA512SUMS:\n" + c +
           "  disk.iso\n### B2SUMS:\n" + QByteArray(128, 'd') + "  disk.iso\n### B3SUMS:\n" + b + "  disk.iso\n",
       M::matches},
      {"a BLAKE3 digest only", "disk.iso", "CHECKSUMS.TXT", "### B3SUMS:\n" + a + "  disk.iso\n", std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    QTemporaryDir directory;
    writeFile(directory.filePath(testCase.image), "image");
    writeFile(directory.filePath(testCase.listName), testCase.list);
    const std::optional<PublishedChecksum> found = findPublishedChecksum(directory.filePath(testCase.image));
    ASSERT_EQ(found.has_value(), testCase.verdict.has_value());
    if (found) {
      EXPECT_EQ(judge(a, *found).match, *testCase.verdict);
    }
  }
  // A pasted digest of the decompressed image can't be judged from the file.
  const PastedDigest pasted{DigestAlgorithm::sha256, b};
  EXPECT_EQ(judgePasted(a, pasted, true).match, M::atWrite);
  EXPECT_EQ(judgePasted(a, pasted, false).match, M::differs);
  EXPECT_EQ(judgePasted(b, pasted, true).match, M::matches);
}

TEST(Checksums, PastedDigests) {
  const QByteArray a = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  const QByteArray b = QByteArray(128, 'c');
  const struct {
    QString text;
    std::optional<PastedDigest> digest;
  } cases[] = {
      {a, PastedDigest{DigestAlgorithm::sha256, a}},
      {QString(a.toUpper()), PastedDigest{DigestAlgorithm::sha256, a}},
      {"  " + a + "  debian-12.5.0-amd64-netinst.iso\n", PastedDigest{DigestAlgorithm::sha256, a}},
      {"SHA256 (deb.iso) = " + a, PastedDigest{DigestAlgorithm::sha256, a}},
      // Grouped as some pages show it.
      {QString(a).replace(QRegularExpression("(.{8})"), "\\1 "), PastedDigest{DigestAlgorithm::sha256, a}},
      // Web pages put no-break spaces between the digest and the name.
      {a + QStringLiteral("\u00a0\u00a0deb.iso"), PastedDigest{DigestAlgorithm::sha256, a}},
      {b, PastedDigest{DigestAlgorithm::sha512, b}},
      // Hex words running on past any digest's length hold none.
      {QString(a + a.left(8)), std::nullopt},
      {"hello world", std::nullopt},
      {a.left(60), std::nullopt},
      {a + " " + QByteArray(64, 'f'), std::nullopt},  // two digests: which?
      {"", std::nullopt},
  };
  for (const auto& testCase : cases) EXPECT_EQ(PastedDigest::parse(testCase.text), testCase.digest) << testCase.text.toStdString();
}
