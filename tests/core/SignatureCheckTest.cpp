// SPDX-License-Identifier: GPL-3.0-or-later
// Checksum files' signatures checked by the real gpgv, with keys made here
// by gpg in a home of the test's own.
#include "core/checksums/BlockMap.h"
#include "core/checksums/ChecksumSearch.h"
#include "core/checksums/ImageSignatureCheck.h"
#include "core/checksums/PublisherCheck.h"
#include "core/checksums/SignatureCheck.h"
#include "core/system/ToolRunner.h"

#include "PublisherTrees.h"
#include "ScopedLocations.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

using namespace quorvel;
using Kind = SignatureVerdict::Kind;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// gpg in a home of its own; keys without passphrases.
class Gpg {
public:
  ToolOutput run(QStringList arguments, const QString& when = {}) {
    arguments = QStringList{"--homedir", home.path(), "--batch", "--quiet", "--pinentry-mode", "loopback", "--passphrase", ""} +
                (when.isEmpty() ? QStringList() : QStringList{"--faked-system-time", when}) + arguments;
    return runTool("/usr/bin/gpg", arguments);
  }
  // Its public keys as a keyring file in `folder`, for gpgv.
  QString exportKeys(const QTemporaryDir& folder) {
    const QString keyring = folder.filePath("keys.gpg");
    return runTool("/bin/sh", {"-c", "gpg --homedir '" + home.path() + "' --export > '" + keyring + "'"}).code == 0 ? keyring
                                                                                                                 : QString();
  }
  QTemporaryDir home;
};

// gpgv and only `keyring` as the signature check's, for a test's length.
std::unique_ptr<fakes::ScopedLocations> checkingWith(const QString& keyring) {
  return std::make_unique<fakes::ScopedLocations>([keyring](platform::Locations& changed) {
    changed.signatureTool = "/usr/bin/gpgv";
    changed.keyrings = {keyring, keyring + ".missing.kbx"};
  });
}

constexpr char signingKey[] = "Test Linux CD signing key <cd@example.org>";

}  // namespace

TEST(SignatureCheck, StatusLinesSayWhoSigned) {
  const struct {
    const char* status;
    SignatureVerdict verdict;
  } cases[] = {
      {"[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG DA87E80D6294BE9B Debian CD signing key <debian-cd@lists.debian.org>\n"
       "[GNUPG:] VALIDSIG DF9B9C49EAA9298432589D76DA87E80D6294BE9B 2024-02-10 …\n",
       {Kind::good, "Debian CD signing key"}},
      {"[GNUPG:] GOODSIG 1234 J%C3%BCrgen %25 Test\n", {Kind::good, QString::fromUtf8("Jürgen % Test")}},
      {"[GNUPG:] BADSIG DA87E80D6294BE9B Debian CD signing key <debian-cd@lists.debian.org>\n", {Kind::bad, "Debian CD signing key"}},
      {"[GNUPG:] ERRSIG 988021A964E6EA7D 1 10 00 1712345678 9 -\n[GNUPG:] NO_PUBKEY 988021A964E6EA7D\n",
       {Kind::unknownKey, "988021A964E6EA7D"}},
      {"[GNUPG:] EXPKEYSIG 1234 Old Key <old@example.org>\n", {Kind::expiredKey, "Old Key"}},
      {"[GNUPG:] EXPSIG 1234 Old Key <old@example.org>\n", {Kind::expiredKey, "Old Key"}},
      // A revoked key: never the signer's word, though the bytes are what it signed.
      {"[GNUPG:] KEYREVOKED\n[GNUPG:] REVKEYSIG 1234 Gone Key <gone@example.org>\n", {Kind::revokedKey, "Gone Key"}},
      {"[GNUPG:] REVKEYSIG 1234 Gone Key\n[GNUPG:] EXPKEYSIG 1234 Gone Key\n", {Kind::revokedKey, "Gone Key"}},
      {"[GNUPG:] KEYREVOKED\n[GNUPG:] EXPKEYSIG 1234 Old Key\n", {Kind::revokedKey, "Old Key"}},
      {"[GNUPG:] REVKEYSIG 13 Gone Key\n[GNUPG:] GOODSIG 12 A <a@example.org>\n", {Kind::good, "A"}},
      // Two signatures, one by an unknown key: the good one counts; a bad one outweighs all.
      {"[GNUPG:] ERRSIG 99 1 10 00 1 9 -\n[GNUPG:] NO_PUBKEY 99\n[GNUPG:] GOODSIG 12 Ubuntu CD Image Automatic Signing Key (2012) <cdimage@ubuntu.com>\n",
       {Kind::good, "Ubuntu CD Image Automatic Signing Key (2012)"}},
      {"[GNUPG:] GOODSIG 12 A <a@example.org>\n[GNUPG:] BADSIG 13 B <b@example.org>\n", {Kind::bad, "B"}},
      // No signature in it, or damage around the signed text: nothing vouched for.
      {"gpgv: no valid OpenPGP data found.\n[GNUPG:] NODATA 1\n", {Kind::bad, {}}},
      {"[GNUPG:] GOODSIG 12 A <a@example.org>\n[GNUPG:] ERROR proc_pkt.plaintext 89_BAD_DATA\n", {Kind::bad, {}}},
      // A signature gpgv can't check for a reason other than a missing key.
      {"[GNUPG:] ERRSIG 99 1 10 00 1 4 -\n", {Kind::bad, {}}},
      {"", {}},
  };
  for (const auto& testCase : cases) EXPECT_EQ(parseSignatureStatus(testCase.status), testCase.verdict) << testCase.status;
}

TEST(SignatureCheck, RealSignaturesWithKeysMadeHere) {
  Gpg gpg;
  ASSERT_EQ(gpg.run({"--quick-gen-key", signingKey, "ed25519", "sign", "never"}).code, 0);
  // A key that expired long ago, and a signature made while it was valid.
  ASSERT_EQ(gpg.run({"--quick-gen-key", "Old Release Key <old@example.org>", "ed25519", "sign", "1d"}, "20200101T000000").code, 0);
  Gpg stranger;
  ASSERT_EQ(stranger.run({"--quick-gen-key", "Someone Else <else@example.org>", "ed25519", "sign", "never"}).code, 0);

  QTemporaryDir directory;
  const QString keyring = gpg.exportKeys(directory);
  ASSERT_FALSE(keyring.isEmpty());
  const auto locations = checkingWith(keyring);

  const QByteArray sums = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef  test-linux.iso\n";
  const QString list = directory.filePath("SHA256SUMS");
  writeFile(list, sums);
  const auto sign = [&](Gpg& signer, QStringList arguments, const QString& when = {}) {
    const ToolOutput out = signer.run(arguments, when);
    EXPECT_EQ(out.code, 0) << out.text().toStdString();
  };
  sign(gpg, {"--local-user", "cd@example.org", "--detach-sign", "-o", list + ".sign", list});
  sign(gpg, {"--local-user", "cd@example.org", "--armor", "--detach-sign", "-o", list + ".asc", list});
  sign(gpg, {"--local-user", "cd@example.org", "--clearsign", "-o", directory.filePath("CHECKSUM"), list});
  sign(gpg, {"--local-user", "old@example.org", "--detach-sign", "-o", list + ".old", list}, "20200101T010000");
  sign(stranger, {"--detach-sign", "-o", list + ".gpg", list});

  const auto bytes = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const SignatureVerdict good{Kind::good, "Test Linux CD signing key"};
  EXPECT_EQ(checkDetached(sums, bytes(list + ".sign")), good);
  EXPECT_EQ(checkDetached(sums, bytes(list + ".asc")), good);
  const QByteArray clearsigned = bytes(directory.filePath("CHECKSUM"));
  EXPECT_EQ(checkClearsigned(clearsigned), (SignedText{good, sums}));
  EXPECT_EQ(checkDetached(sums, bytes(list + ".old")), (SignatureVerdict{Kind::expiredKey, "Old Release Key"}));
  EXPECT_EQ(checkDetached(sums, bytes(list + ".gpg")).kind, Kind::unknownKey);

  // One byte changed after signing, in the list and in the clearsigned file.
  QByteArray changed = sums;
  changed[3] = 'X';
  EXPECT_EQ(checkDetached(changed, bytes(list + ".sign")), (SignatureVerdict{Kind::bad, "Test Linux CD signing key"}));
  EXPECT_EQ(checkClearsigned(QByteArray(clearsigned).replace("0123", "X123")).signature.kind, Kind::bad);

  // A signature that is no signature can't vouch for anything.
  QByteArray noise(600, Qt::Uninitialized);
  for (int index = 0; index < noise.size(); ++index) noise[index] = char(index * 131 % 256);
  for (const QByteArray& garbage : {QByteArray(), noise, QByteArray("-----BEGIN PGP SIGNATURE-----\n\nAAAA\n-----END PGP SIGNATURE-----\n")})
    EXPECT_EQ(checkDetached(sums, garbage).kind, Kind::bad) << garbage.left(40).toHex().toStdString();

  // No signature tool: nothing can be said; the signed part is read by hand.
  const fakes::ScopedLocations without([](platform::Locations& changed) { changed.signatureTool = "/nonexistent/gpgv"; });
  EXPECT_EQ(checkDetached(sums, bytes(list + ".sign")), SignatureVerdict{});
  EXPECT_EQ(checkClearsigned(clearsigned), (SignedText{{}, sums}));
}

// A signature made by a distribution's real key, checked offline against the
// system's keyrings: apt's clearsigned InRelease files.
TEST(SignatureCheck, ARealDistributionSignature) {
  const QStringList released = QDir("/var/lib/apt/lists").entryList({"*_InRelease"}, QDir::Files);
  if (released.isEmpty() || !QFile::exists("/usr/share/keyrings/debian-archive-keyring.gpg"))
    GTEST_SKIP() << "no InRelease file from Debian's archive here";
  const fakes::ScopedLocations locations([](platform::Locations& changed) {
    changed.signatureTool = "/usr/bin/gpgv";
    changed.keyrings = {"/usr/share/keyrings"};
  });
  const QString file = "/var/lib/apt/lists/" + released.first();
  QFile release(file);
  ASSERT_TRUE(release.open(QIODevice::ReadOnly));
  const SignedText checked = checkClearsigned(release.readAll());
  const SignatureVerdict& verdict = checked.signature;
  EXPECT_TRUE(checked.text.startsWith("Origin: ")) << checked.text.left(80).toStdString();
  ASSERT_EQ(verdict.kind, Kind::good) << file.toStdString();
  EXPECT_TRUE(verdict.signer.startsWith("Debian Archive Automatic Signing Key") ||
              verdict.signer.startsWith("Debian Stable Release Key") || verdict.signer.startsWith("Debian Security Archive"))
      << verdict.signer.toStdString();
}

// An attacker holding a genuine clearsigned list bends its armor lines and
// adds a line of their own for a tampered image; or plants a signature file
// that is no signature. The list's word is only what gpgv says was signed.
TEST(SignatureCheck, TamperedListsAreNeverTheSignersWord) {
  Gpg gpg;
  ASSERT_EQ(gpg.run({"--quick-gen-key", signingKey, "ed25519", "sign", "never"}).code, 0);
  QTemporaryDir keys;
  const QString keyring = gpg.exportKeys(keys);
  ASSERT_FALSE(keyring.isEmpty());
  const auto locations = checkingWith(keyring);

  const QByteArray genuine(64, 'a');
  const QByteArray tampered(64, 'b');
  const auto clearsign = [&](const QByteArray& text) {
    QTemporaryDir place;
    writeFile(place.filePath("in"), text);
    EXPECT_EQ(gpg.run({"--local-user", "cd@example.org", "--clearsign", "-o", place.filePath("out"), place.filePath("in")}).code, 0);
    QFile out(place.filePath("out"));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
  };
  const QByteArray listing = clearsign(genuine + "  image.iso\n" + QByteArray(64, 'c') + "  other.iso\n");
  const QByteArray otherOnly = clearsign(QByteArray(64, 'c') + "  other.iso\n");
  ASSERT_FALSE(listing.isEmpty());

  const char* armor[] = {"-----BEGIN PGP SIGNED MESSAGE-----", "-----BEGIN PGP SIGNATURE-----", "-----END PGP SIGNATURE-----"};
  for (const QByteArray& original : {listing, otherOnly}) {
    for (const char* line : armor) {
      for (const QByteArray& blank : {QByteArray(), QByteArray(" "), QByteArray("\t"), QByteArray("\r"), QByteArray(" \t "),
                                      QByteArray("\0", 1)}) {
        QTemporaryDir folder;
        writeFile(folder.filePath("image.iso"), "the tampered image");
        QByteArray bent = original;
        bent.replace(QByteArray(line) + '\n', QByteArray(line) + blank + '\n');
        writeFile(folder.filePath("CHECKSUM"), bent + tampered + "  image.iso\n");
        const std::optional<PublishedChecksum> found = findPublishedChecksum(folder.filePath("image.iso"));
        const std::string what = std::string(line) + " + [" + blank.toHex().toStdString() + "]";
        if (!found) continue;  // not listed in what was signed: nothing is said
        EXPECT_EQ(found->entry.digest, genuine) << what;
        EXPECT_NE(judge(tampered, *found).match, PublisherVerdict::Match::matches) << what;
      }
    }
  }

  // A NUL where gpgv reads past it (after an armor line, in an armor
  // header): the list is still the signer's word, as gpgv says it is.
  for (const auto& [after, bytes] : {std::pair{QByteArray("-----BEGIN PGP SIGNED MESSAGE-----"), QByteArray("\0", 1)},
                                     std::pair{QByteArray("Hash: SHA256"), QByteArray("\0", 1)},
                                     std::pair{QByteArray("Hash: SHA256\n"), QByteArray("\0", 1)}}) {
    QTemporaryDir folder;
    writeFile(folder.filePath("image.iso"), "an image");
    QByteArray withNul = listing;
    ASSERT_TRUE(withNul.contains(after + '\n'));
    withNul.replace(after + '\n', after + bytes + '\n');
    writeFile(folder.filePath("CHECKSUM"), withNul);
    const std::optional<PublishedChecksum> found = findPublishedChecksum(folder.filePath("image.iso"));
    ASSERT_TRUE(found) << after.toStdString();
    EXPECT_EQ(found->signature, (SignatureVerdict{Kind::good, "Test Linux CD signing key"})) << after.toStdString();
    EXPECT_EQ(found->entry.digest, genuine);
  }
  // A line with a NUL in it is no one's word; the list's other lines are.
  {
    QTemporaryDir folder;
    writeFile(folder.filePath("image.iso"), "an image");
    writeFile(folder.filePath("SHA256SUMS"), tampered + QByteArray("  image.iso\0\n", 13) + genuine + "  image.iso\n");
    const std::optional<PublishedChecksum> found = findPublishedChecksum(folder.filePath("image.iso"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->entry.digest, genuine);
    EXPECT_FALSE(found->contradictory);
  }

  // Signature files beside an unsigned list that are no signatures.
  QTemporaryDir folder;
  writeFile(folder.filePath("image.iso"), "an image");
  writeFile(folder.filePath("SHA256SUMS"), genuine + "  image.iso\n");
  QByteArray noise(2000, Qt::Uninitialized);
  for (int index = 0; index < noise.size(); ++index) noise[index] = char(index * 7919 % 251);
  const QString signature = folder.filePath("SHA256SUMS.gpg");
  for (const QByteArray& garbage : {noise, QByteArray()}) {
    writeFile(signature, garbage);
    EXPECT_EQ(findPublishedChecksum(folder.filePath("image.iso"))->signature.kind, Kind::bad);
  }
  ASSERT_EQ(::truncate(QFile::encodeName(signature).constData(), 300LL * 1024 * 1024), 0);  // sparse: nothing to read
  EXPECT_EQ(findPublishedChecksum(folder.filePath("image.iso"))->signature.kind, Kind::bad);
}

// A block map signed by a genuine key, then changed with its digest of itself
// made again (as someone who knows the format would): only the signature
// tells, and the map isn't used. Nor is one signed with a revoked key.
TEST(SignatureCheck, ASignedBlockMapChangedAfterSigningIsNotUsed) {
  Gpg gpg;
  ASSERT_EQ(gpg.run({"--quick-gen-key", signingKey, "ed25519", "sign", "never"}).code, 0);
  QTemporaryDir directory;
  const ToolOutput made = runTool("/bin/bash", {"-c", "cd '" + directory.path() + "' && truncate -s 4M disk.img"
      " && head -c 8192 /dev/urandom | dd of=disk.img bs=4096 seek=256 conv=notrunc status=none"
      " && bmaptool -q create -o disk.img.bmap disk.img"});
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  const QString map = directory.filePath("disk.img.bmap");
  ASSERT_EQ(gpg.run({"--local-user", "cd@example.org", "--armor", "--detach-sign", "-o", map + ".asc", map}).code, 0);
  QTemporaryDir keys;
  const QString keyring = gpg.exportKeys(keys);
  const auto locations = checkingWith(keyring);
  const QString image = directory.filePath("disk.img");

  std::optional<FoundBlockMap> found = findBlockMap(image);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->signature.kind, Kind::good);
  EXPECT_TRUE(std::holds_alternative<BlockMap>(found->map));

  QFile file(map);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray changed = file.readAll();
  file.close();
  changed.replace(" 256-257 ", " 256-258 ");
  const qsizetype at = changed.indexOf("<BmapFileChecksum> ") + 19;
  changed.replace(at, 64, QByteArray(64, '0'));
  changed.replace(at, 64, QCryptographicHash::hash(changed, QCryptographicHash::Sha256).toHex());
  writeFile(map + ".changed", changed);
  ASSERT_TRUE(std::holds_alternative<BlockMap>(parseBlockMap(changed)));  // sound as a map: only the signature tells
  ASSERT_TRUE(QFile::remove(map));
  ASSERT_TRUE(QFile::rename(map + ".changed", map));
  found = findBlockMap(image);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->signature.kind, Kind::bad);
  EXPECT_EQ(found->map, (std::variant<BlockMap, BlockMapProblem>(BlockMapProblem::badSignature)));

  // The genuine map again, its key since revoked.
  ASSERT_TRUE(QFile::remove(map));
  const ToolOutput remade = runTool("/bin/bash", {"-c", "cd '" + directory.path() + "' && bmaptool -q create -o disk.img.bmap disk.img"});
  ASSERT_EQ(remade.code, 0);
  QFile::remove(map + ".asc");
  ASSERT_EQ(gpg.run({"--local-user", "cd@example.org", "--armor", "--detach-sign", "-o", map + ".asc", map}).code, 0);
  const ToolOutput revoked = runTool("/bin/sh", {"-c", "sed 's/^:-----BEGIN/-----BEGIN/' '" + gpg.home.path() +
                                                          "'/openpgp-revocs.d/*.rev | gpg --homedir '" + gpg.home.path() +
                                                          "' --batch --quiet --import"});
  ASSERT_EQ(revoked.code, 0) << revoked.text().toStdString();
  ASSERT_EQ(gpg.exportKeys(keys), keyring);  // the same keyring, now with the revocation
  found = findBlockMap(image);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->signature.kind, Kind::revokedKey);
  EXPECT_EQ(found->map, (std::variant<BlockMap, BlockMapProblem>(BlockMapProblem::badSignature)));
}

// A catalogue's keys: only the key files given, and a good signature only
// from a key whose fingerprint is pinned; an armoured file read as gpgv's keyring.
TEST(SignatureCheck, OnlyAPinnedKeyVouches) {
  const fakes::SigningKey publisher("Publisher CD signing key <cd@example.org>");
  const fakes::SigningKey other("Someone else <else@example.org>");
  ASSERT_TRUE(publisher.made() && other.made());
  const auto locations = checkingWith(other.keyring());
  QTemporaryDir folder;
  const QString list = folder.filePath("SHA256SUMS");
  writeFile(list, QByteArray(64, 'a') + "  image.iso\n");
  ASSERT_TRUE(publisher.sign(list, list + ".gpg", fakes::SigningKey::Form::detached));
  ASSERT_TRUE(publisher.sign(list, list + ".asc", fakes::SigningKey::Form::clearsigned));
  const QByteArray text = fakes::fileBytes(list);
  const QByteArray signature = fakes::fileBytes(list + ".gpg");
  const QByteArray publisherKeys = fakes::fileBytes(publisher.keyring());
  const QByteArray otherKeys = fakes::fileBytes(other.keyring());
  // Pinned nothing, the key that made it is named by its fingerprint.
  const QString fingerprint = publisher.fingerprint();
  EXPECT_EQ(checkDetached(text, signature, {publisherKeys}, {}), (SignatureVerdict{SignatureVerdict::Kind::unknownKey, fingerprint}));
  ASSERT_EQ(fingerprint.size(), 40) << fingerprint.toStdString();

  EXPECT_EQ(checkDetached(text, signature, {publisherKeys}, {fingerprint}),
            (SignatureVerdict{SignatureVerdict::Kind::good, "Publisher CD signing key"}));
  // The key is there but another is pinned; the pinned one's file isn't given; the list changed.
  EXPECT_EQ(checkDetached(text, signature, {publisherKeys, otherKeys}, {QString(40, u'A')}).kind, SignatureVerdict::Kind::unknownKey);
  EXPECT_EQ(checkDetached(text, signature, {otherKeys}, {fingerprint}).kind, SignatureVerdict::Kind::unknownKey);
  EXPECT_EQ(checkDetached(text + "x", signature, {publisherKeys}, {fingerprint}).kind, SignatureVerdict::Kind::bad);
  // Clearsigned: the text is the pinned key's word, and only its.
  const QByteArray clear = fakes::fileBytes(list + ".asc");
  const SignedText pinned = checkClearsigned(clear, {publisherKeys}, {fingerprint});
  EXPECT_EQ(pinned.signature.kind, SignatureVerdict::Kind::good);
  EXPECT_TRUE(pinned.text.contains("image.iso"));
  const SignedText elsewhere = checkClearsigned(clear, {publisherKeys}, {QString(40, u'B')});
  EXPECT_EQ(elsewhere.signature.kind, SignatureVerdict::Kind::unknownKey);
  EXPECT_TRUE(elsewhere.text.isEmpty());
  // An armoured key file is the keyring's bytes.
  const QByteArray armoured = "-----BEGIN PGP PUBLIC KEY BLOCK-----\nComment: test\n\n" + publisherKeys.toBase64() +
                              "\n=abcd\n-----END PGP PUBLIC KEY BLOCK-----\n";
  EXPECT_EQ(dearmored(armoured), std::optional(publisherKeys));
  EXPECT_EQ(dearmored("no key here"), std::nullopt);
}

// An armoured keyring among the system's (Debian's archlinux-keyring
// installs /usr/share/keyrings/archlinux.gpg armoured) neither hides the keys
// of the others from gpgv nor is itself left out.
TEST(SignatureCheck, AnArmouredKeyringAmongTheSystemsIsRead) {
  const fakes::SigningKey publisher("Publisher CD signing key <cd@example.org>");
  const fakes::SigningKey armoured("Armoured Publisher <arm@example.org>");
  ASSERT_TRUE(publisher.made() && armoured.made());
  QTemporaryDir keyrings;
  const QByteArray block = "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\n" + fakes::fileBytes(armoured.keyring()).toBase64() +
                           "\n-----END PGP PUBLIC KEY BLOCK-----\n";
  writeFile(keyrings.filePath("aaa-armoured.gpg"), block);
  ASSERT_TRUE(QFile::copy(publisher.keyring(), keyrings.filePath("zzz-binary.gpg")));
  const fakes::ScopedLocations locations([&](platform::Locations& changed) {
    changed.signatureTool = "/usr/bin/gpgv";
    changed.keyrings = {keyrings.path()};
  });
  QTemporaryDir folder;
  const QString list = folder.filePath("SHA256SUMS");
  writeFile(list, QByteArray(64, 'a') + "  image.iso\n");
  ASSERT_TRUE(publisher.sign(list, list + ".sign", fakes::SigningKey::Form::detached));
  ASSERT_TRUE(armoured.sign(list, list + ".asc", fakes::SigningKey::Form::detached));
  EXPECT_EQ(checkDetached(fakes::fileBytes(list), fakes::fileBytes(list + ".sign")),
            (SignatureVerdict{Kind::good, "Publisher CD signing key"}));
  EXPECT_EQ(checkDetached(fakes::fileBytes(list), fakes::fileBytes(list + ".asc")), (SignatureVerdict{Kind::good, "Armoured Publisher"}));
}

// A signature over an image given to the tool piece by piece: good by the
// pinned key only over every byte; a signature the tool can't read makes it
// stop reading early, which ends the check as bad (never this process by SIGPIPE).
TEST(SignatureCheck, AnImageSignedItselfIsCheckedPieceByPiece) {
  const fakes::SigningKey publisher("Arch Test Master Key <master@example.org>");
  ASSERT_TRUE(publisher.made());
  const auto locations = checkingWith(publisher.keyring());
  QTemporaryDir folder;
  const QString image = folder.filePath("image.iso");
  QByteArray bytes(8 * 1024 * 1024, '\0');
  for (qsizetype index = 0; index < bytes.size(); index += 4096) bytes[index] = char(index / 4096);
  writeFile(image, bytes);
  ASSERT_TRUE(publisher.sign(image, image + ".sig", fakes::SigningKey::Form::detached));
  const ImageSignature signature{.name = "image.iso.sig",
                                 .signature = fakes::fileBytes(image + ".sig"),
                                 .keyrings = {fakes::fileBytes(publisher.keyring())},
                                 .pins = {publisher.fingerprint()}};
  const auto checked = [&](const ImageSignature& given, const QByteArray& data, bool whole) {
    ImageSignatureCheck check(given);
    for (qsizetype at = 0; at < data.size(); at += 1024 * 1024)
      if (!check.add(QByteArrayView(data).sliced(at, std::min<qsizetype>(1024 * 1024, data.size() - at)))) break;
    return check.finish(whole).kind;
  };
  using K = SignatureVerdict::Kind;
  EXPECT_EQ(checked(signature, bytes, true), K::good);
  QByteArray changed = bytes;
  changed[4 * 1024 * 1024] = 'x';
  EXPECT_EQ(checked(signature, changed, true), K::bad);
  // Given in part (a download that broke off): nothing is vouched for.
  EXPECT_EQ(checked(signature, bytes, false), K::bad);
  ImageSignature otherPin = signature;
  otherPin.pins = {QString(40, u'C')};
  EXPECT_EQ(checked(otherPin, bytes, true), K::unknownKey);
  ImageSignature garbage = signature;
  garbage.signature = QByteArray(300, '\x7f');
  EXPECT_EQ(checked(garbage, QByteArray(64 * 1024 * 1024, 'a'), true), K::bad);
}
