// SPDX-License-Identifier: GPL-3.0-or-later
// A catalogue entry's current release found from its publisher's own files
// on the tests' loopback server: the releases' index, the folder's list and
// its signature by a pinned key, the newest image the list names.
#include "network/CatalogueResolve.h"

#include "HttpsServer.h"
#include "PublisherTrees.h"
#include "TestFiles.h"

#include "core/checksums/SignatureCheck.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

class CatalogueResolve : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.listening());
    ASSERT_TRUE(publisher.made() && stranger.made());
    QDir().mkpath(keys.path());
    QFile::copy(publisher.keyring(), keys.filePath("publisher.gpg"));
    QFile::copy(stranger.keyring(), keys.filePath("stranger.gpg"));
    fingerprint = publisher.fingerprint();
    ASSERT_EQ(fingerprint.size(), 40);
  }

  // A folder of the server's: the files, and a list of `listed` signed by `by` in `form`.
  void folder(const QString& path, const QStringList& images, const QString& listName, const SigningKey& by,
              SigningKey::Form form = SigningKey::Form::detached, const QString& signatureName = "SHA256SUMS.gpg") {
    QByteArray text;
    for (const QString& image : images) {
      putFile(server.files() + "/" + path + image, image.toUtf8());
      text += QCryptographicHash::hash(image.toUtf8(), QCryptographicHash::Sha256).toHex() + "  " + image.toUtf8() + "\n";
    }
    const QString list = server.files() + "/" + path + listName;
    putFile(form == SigningKey::Form::clearsigned ? list + ".unsigned" : list, text);
    if (form == SigningKey::Form::clearsigned) by.sign(list + ".unsigned", list, form);
    else by.sign(list, server.files() + "/" + path + signatureName, form);
    QFile::remove(list + ".unsigned");
  }

  CatalogueEntry entry(Recipe recipe) const {
    recipe.keys = recipe.proof == Proof::httpsList ? QList<PinnedKey>{} : recipe.keys.isEmpty()
        ? QList<PinnedKey>{{.file = "publisher.gpg", .fingerprints = {fingerprint}}} : recipe.keys;
    return {.id = "test", .group = "desktop", .name = "Test", .description = "A test", .recipe = recipe};
  }

  std::variant<ResolvedEntry, ResolveFailure> resolve(const CatalogueEntry& made) {
    return resolveEntry(made, keys.path(), {server.caCertificate()}, [] { return false; });
  }

  QTemporaryDir served;
  HttpsServer server{served.path()};
  const SigningKey publisher{"Publisher CD signing key <cd@example.org>"};
  const SigningKey stranger{"Stranger <else@example.org>"};
  QTemporaryDir keys;
  QString fingerprint;
};

}  // namespace

TEST_F(CatalogueResolve, EachShapeOfRecipeFindsTheNewestRelease) {
  // One folder (Debian's "current"): the newest netinst the list names.
  folder("debian/current/", {"debian-12.9.0-amd64-netinst.iso", "debian-12.10.0-amd64-netinst.iso", "debian-12.10.0-amd64-DVD-1.iso"},
         "SHA512SUMS", publisher, SigningKey::Form::detached, "SHA512SUMS.sign");
  // Folders a release (Ubuntu's): the newest LTS point release, not the newer non-LTS.
  folder("ubuntu/24.04/", {"ubuntu-24.04-desktop-amd64.iso"}, "SHA256SUMS", publisher, SigningKey::Form::armored);
  folder("ubuntu/24.04.2/", {"ubuntu-24.04.2-desktop-amd64.iso"}, "SHA256SUMS", publisher, SigningKey::Form::armored);
  folder("ubuntu/24.10/", {"ubuntu-24.10-desktop-amd64.iso"}, "SHA256SUMS", publisher, SigningKey::Form::armored);
  // A clearsigned list whose name carries its version (Fedora's), found through the index.
  folder("fedora/40/iso/", {"Fedora-Workstation-Live-x86_64-40-1.14.iso"}, "Fedora-Workstation-40-1.14-x86_64-CHECKSUM", publisher,
         SigningKey::Form::clearsigned);
  const QString base = server.base() + "plain/";
  const struct {
    const char* what;
    Recipe recipe;
    QString release;
    QString version;
    QString image;
  } cases[] = {
      {"one folder", {.folder = base + "debian/current/", .list = "SHA512SUMS", .signature = "SHA512SUMS.sign",
                      .image = R"(debian-([0-9][0-9.]*)-amd64-netinst\.iso)"},
       "", "12.10.0", base + "debian/current/debian-12.10.0-amd64-netinst.iso"},
      {"a folder a release", {.releases = QUrl(base + "ubuntu/"), .releasePattern = R"((24\.04(?:\.[0-9]+)?))",
                              .folder = base + "ubuntu/{release}/", .list = "SHA256SUMS", .signature = "SHA256SUMS.gpg",
                              .image = R"(ubuntu-([0-9.]+)-desktop-amd64\.iso)"},
       "24.04.2", "24.04.2", base + "ubuntu/24.04.2/ubuntu-24.04.2-desktop-amd64.iso"},
      {"a clearsigned list found by its pattern",
       {.releases = QUrl(base + "fedora/"), .releasePattern = R"(([0-9]+))", .folder = base + "fedora/{release}/iso/",
        .listPattern = R"(Fedora-Workstation-{release}-[0-9.]+-x86_64-CHECKSUM)", .proof = Proof::clearsignedList,
        .image = R"(Fedora-Workstation-Live-(?:x86_64-)?([0-9]+-[0-9.]+?)(?:\.x86_64)?\.iso)"},
       "40", "40-1.14", base + "fedora/40/iso/Fedora-Workstation-Live-x86_64-40-1.14.iso"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    const auto resolved = resolve(entry(testCase.recipe));
    ASSERT_TRUE(std::holds_alternative<ResolvedEntry>(resolved)) << toText(std::get<ResolveFailure>(resolved).kind).toStdString();
    const ResolvedEntry& found = std::get<ResolvedEntry>(resolved);
    EXPECT_EQ(found.release, testCase.release);
    EXPECT_EQ(found.version, testCase.version);
    EXPECT_EQ(found.image, QUrl(testCase.image));
    ASSERT_TRUE(found.list);
    EXPECT_EQ(found.list->signature, (SignatureVerdict{SignatureVerdict::Kind::good, "Publisher CD signing key"}));
  }

  // A newer release appears: picked, and (Fedora) with no bundled key for it, said as such.
  folder("fedora/41/iso/", {"Fedora-Workstation-Live-41-1.4.x86_64.iso"}, "Fedora-Workstation-41-1.4-x86_64-CHECKSUM", publisher,
         SigningKey::Form::clearsigned);
  Recipe fedora = cases[2].recipe;
  fedora.keys = {{.file = "publisher.gpg", .fingerprints = {fingerprint}, .release = "40"}};
  EXPECT_EQ(resolve(entry(fedora)), (std::variant<ResolvedEntry, ResolveFailure>(ResolveFailure{.kind = ResolveFailure::Kind::noKey, .detail = "41"})));
  fedora.keys << PinnedKey{.file = "publisher.gpg", .fingerprints = {fingerprint}, .release = "41"};
  const auto newer = resolve(entry(fedora));
  ASSERT_TRUE(std::holds_alternative<ResolvedEntry>(newer));
  EXPECT_EQ(std::get<ResolvedEntry>(newer).version, "41-1.4");
}

TEST_F(CatalogueResolve, WhatCantBeTrustedOrPickedIsSaid) {
  const QString base = server.base() + "plain/";
  // Signed by a key the entry doesn't pin, though it is in the bundled folder.
  folder("stranger/", {"tool-1.0.iso"}, "SHA256SUMS", stranger);
  Recipe signedByAnother{.folder = base + "stranger/", .list = "SHA256SUMS", .signature = "SHA256SUMS.gpg", .image = R"(tool-([0-9.]+)\.iso)"};
  signedByAnother.keys = {{.file = "stranger.gpg", .fingerprints = {fingerprint}}};
  const auto another = resolve(entry(signedByAnother));
  ASSERT_TRUE(std::holds_alternative<ResolvedEntry>(another));
  EXPECT_EQ(std::get<ResolvedEntry>(another).list->signature.kind, SignatureVerdict::Kind::unknownKey);
  // A good signature over a list without the image; two images of the newest version.
  folder("other/", {"other-2.0.iso"}, "SHA256SUMS", publisher);
  folder("two/", {"tool-2.0-a.iso", "tool-2.0-b.iso"}, "SHA256SUMS", publisher);
  const Recipe missing{.folder = base + "other/", .list = "SHA256SUMS", .signature = "SHA256SUMS.gpg", .image = R"(tool-([0-9.]+)\.iso)"};
  EXPECT_EQ(std::get<ResolveFailure>(resolve(entry(missing))).kind, ResolveFailure::Kind::noImage);
  const Recipe ambiguous{.folder = base + "two/", .list = "SHA256SUMS", .signature = "SHA256SUMS.gpg",
                         .image = R"(tool-([0-9.]+)-[ab]\.iso)"};
  EXPECT_EQ(resolve(entry(ambiguous)), (std::variant<ResolvedEntry, ResolveFailure>(
                                           ResolveFailure{.kind = ResolveFailure::Kind::ambiguous, .detail = "tool-2.0-a.iso, tool-2.0-b.iso"})));
  // No list there; an https list signed by nobody, taken as the server's word.
  const Recipe noList{.folder = base + "nowhere/", .list = "SHA256SUMS", .signature = "SHA256SUMS.gpg", .image = R"(tool-([0-9.]+)\.iso)"};
  EXPECT_EQ(std::get<ResolveFailure>(resolve(entry(noList))).kind, ResolveFailure::Kind::noList);
  const Recipe https{.folder = base + "other/", .list = "SHA256SUMS", .proof = Proof::httpsList, .image = R"(other-([0-9.]+)\.iso)"};
  const auto served = resolve(entry(https));
  ASSERT_TRUE(std::holds_alternative<ResolvedEntry>(served));
  EXPECT_EQ(std::get<ResolvedEntry>(served).list->signature.kind, SignatureVerdict::Kind::unchecked);
  // Images another site serves, in a folder a version (GParted's, on its download site).
  Recipe apart = https;
  apart.imageFolder = base + "downloads/{version}/";
  const auto elsewhere = resolve(entry(apart));
  ASSERT_TRUE(std::holds_alternative<ResolvedEntry>(elsewhere));
  EXPECT_EQ(std::get<ResolvedEntry>(elsewhere).image, QUrl(base + "downloads/2.0/other-2.0.iso"));
  // A signature over the image itself (Arch's): none beside it is said; one there comes with the pinned keys.
  const Recipe overImage{.folder = base + "other/", .list = "SHA256SUMS", .signature = ".sig", .proof = Proof::detachedImage,
                         .image = R"(other-([0-9.]+)\.iso)"};
  EXPECT_EQ(std::get<ResolveFailure>(resolve(entry(overImage))).kind, ResolveFailure::Kind::noSignature);
  ASSERT_TRUE(publisher.sign(server.files() + "/other/other-2.0.iso", server.files() + "/other/other-2.0.iso.sig", SigningKey::Form::detached));
  const auto signedImage = resolve(entry(overImage));
  ASSERT_TRUE(std::holds_alternative<ResolvedEntry>(signedImage));
  const std::optional<ImageSignature>& signature = std::get<ResolvedEntry>(signedImage).imageSignature;
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->name, "other-2.0.iso.sig");
  EXPECT_EQ(signature->pins, QStringList{fingerprint});
  EXPECT_EQ(signature->keyrings.size(), 1);
}
