// SPDX-License-Identifier: GPL-3.0-or-later
// Publishers' checksum lists found beside an image's web address, on the
// tests' own loopback HTTPS server, in folders laid out as their mirrors lay
// them out and signed by a key made here; judged as a list found beside a
// local image is judged.
#include "network/PublisherLists.h"

#include "core/checksums/FileDigest.h"
#include "core/checksums/PublisherCheck.h"

#include "HttpsServer.h"
#include "PublisherTrees.h"
#include "RecordingScript.h"
#include "ScopedLocations.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quorvel;
using namespace quorvel::fakes;
using Kind = SignatureVerdict::Kind;
using Match = PublisherVerdict::Match;

namespace {

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string describe(const std::variant<FoundOnline, DownloadFailure>& outcome) {
  if (const auto* failure = std::get_if<DownloadFailure>(&outcome))
    return "failure " + toText(failure->kind).toStdString() + " " + std::to_string(failure->status) + " " +
           failure->detail.toStdString();
  const FoundOnline& found = std::get<FoundOnline>(outcome);
  return "found " + (found.list ? found.list->path.toStdString() : std::string("nothing")) +
         (found.indexRead ? ", index read" : "");
}

class PublisherListsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.listening());
    ASSERT_TRUE(key.made());
    locations = std::make_unique<ScopedLocations>([this](platform::Locations& changed) {
      changed.signatureTool = "/usr/bin/gpgv";
      changed.keyrings = {key.keyring()};
    });
    trees = publish(server.files());
    ASSERT_EQ(trees.size(), 4);
  }

  // Every publisher's tree under `files`, each image a few blocks of its own.
  QList<PublisherTree> publish(const QString& files) {
    std::map<Publisher, QString> images;
    for (const Publisher publisher : {Publisher::debian, Publisher::ubuntu, Publisher::fedora, Publisher::opensuse}) {
      ++made;
      images[publisher] = randomImage(sources, toText(publisher) + QString::number(made), 100'000 + 4096 * made);
    }
    return writePublisherTrees(files, images, key);
  }

  // A search for `tree`'s image under `prefix`, into a new empty folder.
  std::variant<FoundOnline, DownloadFailure> search(const PublisherTree& tree, const QString& prefix, bool trusted = true,
                                                    const std::function<bool()>& stop = [] { return false; }) {
    folder = QDir(downloads.path()).filePath(QString::number(++searches));
    QDir().mkpath(folder);
    const OnlineListSearch asked{.image = tree.imageUrl(server.base(), prefix),
                                 .folder = folder,
                                 .extraCertificates = trusted ? QStringList{server.caCertificate()} : QStringList()};
    return findPublishedChecksumOnline(asked, stop);
  }

  // What the local search finds beside the served image, its paths those of
  // the last search's copies.
  std::optional<PublishedChecksum> foundLocally(const QString& files, const PublisherTree& tree) const {
    std::optional<PublishedChecksum> found = findPublishedChecksum(QDir(files).filePath(tree.imagePath()));
    if (!found) return found;
    found->path = QDir(folder).filePath(QFileInfo(found->path).fileName());
    if (!found->signaturePath.isEmpty()) found->signaturePath = QDir(folder).filePath(QFileInfo(found->signaturePath).fileName());
    return found;
  }

  // The verdict on the served image, as the window's source check gives it.
  PublisherVerdict judged(const QString& files, const PublisherTree& tree, const PublishedChecksum& list) const {
    const auto digest = fileDigest(QDir(files).filePath(tree.imagePath()), list.entry.algorithm, [](qint64, qint64) { return true; });
    return judge(digest.value_or(QByteArray()), list);
  }

  const PublisherTree& treeOf(const QList<PublisherTree>& from, Publisher publisher) const {
    for (const PublisherTree& tree : from)
      if (tree.publisher == publisher) return tree;
    return from.first();
  }

  QTemporaryDir root;
  HttpsServer server{root.path()};
  SigningKey key;
  QTemporaryDir sources;
  QTemporaryDir downloads;
  QString folder;
  int searches = 0;
  int made = 0;
  std::unique_ptr<ScopedLocations> locations;
  QList<PublisherTree> trees;
};

}  // namespace

// Each publisher's list, through the folder's index page and, where the
// server lists no folders, by the names publishers give lists: Fedora's
// CHECKSUM goes by none of them, so only the index finds it.
TEST_F(PublisherListsTest, EachPublishersListIsFoundWithItsVerdict) {
  for (const PublisherTree& tree : std::as_const(trees)) {
    for (const QString prefix : {"plain", "noindex"}) {
      SCOPED_TRACE((toText(tree.publisher) + " under " + prefix).toStdString());
      const auto outcome = search(tree, prefix);
      ASSERT_TRUE(std::holds_alternative<FoundOnline>(outcome)) << describe(outcome);
      const FoundOnline& found = std::get<FoundOnline>(outcome);
      const bool indexed = prefix == "plain";
      if (tree.publisher == Publisher::fedora && !indexed) {
        EXPECT_EQ(found, FoundOnline{});
        continue;
      }
      ASSERT_TRUE(found.list) << describe(outcome);
      EXPECT_EQ(found.indexRead, indexed);
      EXPECT_EQ(found.listUrl, QUrl(server.base() + prefix + "/" + tree.listPath()));
      EXPECT_EQ(found.list->path, QDir(folder).filePath(tree.listName));
      EXPECT_EQ(found.list->signaturePath, tree.signatureName.isEmpty() ? QString() : QDir(folder).filePath(tree.signatureName));
      EXPECT_EQ(found.list->signature, (SignatureVerdict{Kind::good, key.signer()}));
      EXPECT_EQ(found.list->entry.digest, tree.digest);
      EXPECT_EQ(found.list, foundLocally(server.files(), tree));
      EXPECT_EQ(judged(server.files(), tree, *found.list), (PublisherVerdict{tree.listName, Match::matches, found.list->signature}));
      // The copies are the server's files, and all the folder keeps.
      QStringList kept{tree.listName};
      if (!tree.signatureName.isEmpty()) kept << tree.signatureName;
      EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), kept);
      EXPECT_EQ(bytesOf(found.list->path), bytesOf(QDir(server.files()).filePath(tree.listPath())));
      if (!tree.signatureName.isEmpty()) {
        EXPECT_EQ(bytesOf(found.list->signaturePath), bytesOf(QDir(server.files()).filePath(tree.folder + tree.signatureName)));
      }
    }
  }
  // An index page is taken at its word: only what it lists is asked for.
  for (const QString& line : server.requests()) {
    const QString path = line.section(u' ', 0, 0);
    if (!path.startsWith("/plain/")) continue;
    EXPECT_TRUE(QFileInfo::exists(QDir(server.files()).filePath(QUrl::fromPercentEncoding(path.mid(7).toUtf8())))) << line.toStdString();
  }
}

// A list changed after signing, a signature by a key the system doesn't
// hold, a digest that isn't the image's, files too big to be a list or a
// signature: each judged online as the local search judges it.
TEST_F(PublisherListsTest, ListsAreJudgedAsTheLocalSearchJudgesThem) {
  SigningKey stranger(QStringLiteral("Someone Else <else@example.org>"));
  ASSERT_TRUE(stranger.made());
  const auto edit = [](const QString& path, const QByteArray& from, const QByteArray& to) {
    QByteArray text = bytesOf(path);
    ASSERT_TRUE(text.contains(from));
    putFile(path, text.replace(from, to));
  };
  const struct {
    const char* what;
    Publisher publisher;
    std::function<void(const QDir& folder, const PublisherTree& tree)> change;
    Kind signature;
    Match match;
    const char* listName;  // where it isn't the tree's
  } cases[] = {
      {"another image's line changed after signing", Publisher::debian,
       [&](const QDir& folder, const PublisherTree& tree) { edit(folder.filePath(tree.listName), "eeee", "eeef"); },
       Kind::bad, Match::matches, nullptr},
      {"a clearsigned comment changed after signing", Publisher::fedora,
       [&](const QDir& folder, const PublisherTree& tree) { edit(folder.filePath(tree.listName), " bytes", " Bytes"); },
       Kind::bad, Match::matches, nullptr},
      {"signed by a key the system doesn't hold", Publisher::opensuse,
       [&](const QDir& folder, const PublisherTree& tree) {
         ASSERT_TRUE(stranger.sign(folder.filePath(tree.listName), folder.filePath(tree.signatureName), SigningKey::Form::armored));
       },
       Kind::unknownKey, Match::matches, nullptr},
      {"a signed digest that isn't the image's", Publisher::ubuntu,
       [&](const QDir& folder, const PublisherTree& tree) {
         edit(folder.filePath(tree.listName), tree.digest, QByteArray(64, '0'));
         ASSERT_TRUE(key.sign(folder.filePath(tree.listName), folder.filePath(tree.signatureName), SigningKey::Form::armored));
       },
       Kind::good, Match::differs, nullptr},
      {"a signature too big to be one", Publisher::ubuntu,
       [&](const QDir& folder, const PublisherTree& tree) {
         putFile(folder.filePath(tree.signatureName), QByteArray(1024 * 1024 + 1, '\x99'));
       },
       Kind::bad, Match::matches, nullptr},
      {"a list too big to be one before the real one", Publisher::debian,
       [&](const QDir& folder, const PublisherTree& tree) {
         putFile(folder.filePath("SHA256SUMS"),
                 QByteArray(64, '0') + "  " + tree.imageName.toUtf8() + "\n" + QByteArray(4 * 1024 * 1024, '#'));
       },
       Kind::good, Match::matches, nullptr},
  };
  for (const auto& testCase : cases) {
    const QString files = QDir(server.files()).filePath(QString("case%1").arg(made));
    const QList<PublisherTree> published = publish(files);
    ASSERT_EQ(published.size(), 4);
    const PublisherTree& tree = treeOf(published, testCase.publisher);
    testCase.change(QDir(QDir(files).filePath(tree.folder)), tree);
    for (const QString prefix : {"plain", "noindex"}) {
      if (testCase.publisher == Publisher::fedora && prefix == "noindex") continue;
      SCOPED_TRACE((testCase.what + QString(" under ") + prefix).toStdString());
      const auto outcome = search(tree, prefix + "/" + QFileInfo(files).fileName());
      ASSERT_TRUE(std::holds_alternative<FoundOnline>(outcome)) << describe(outcome);
      const FoundOnline& found = std::get<FoundOnline>(outcome);
      ASSERT_TRUE(found.list) << describe(outcome);
      EXPECT_EQ(QFileInfo(found.list->path).fileName(), testCase.listName ? QString(testCase.listName) : tree.listName);
      EXPECT_EQ(found.list, foundLocally(files, tree));
      const PublisherVerdict verdict = judged(files, tree, *found.list);
      EXPECT_EQ(verdict.signature.kind, testCase.signature);
      EXPECT_EQ(verdict.match, testCase.match);
    }
  }
}

// What stands between the search and the server's files ends it with its
// reason, never as though there were no list; what the server answers of
// files it hasn't (or pages that are no lists) is no list, and no failure.
TEST_F(PublisherListsTest, ServersFaultsEndTheSearchAndMissingListsDoNot) {
  using K = DownloadFailure::Kind;
  const PublisherTree& debian = treeOf(trees, Publisher::debian);
  PublisherTree bare = debian;
  bare.folder = "bare/";
  putFile(QDir(server.files()).filePath(bare.imagePath()), "an image and no list beside it");
  PublisherTree nowhere = debian;
  nowhere.folder = "nowhere/";
  const struct {
    const char* what;
    const PublisherTree& tree;
    const char* prefix;
    bool trusted;
    std::variant<FoundOnline, DownloadFailure> outcome;
  } cases[] = {
      {"a certificate nobody vouches for", debian, "plain", false, DownloadFailure{.kind = K::tls}},
      {"a list that answers 500", debian, "error500", true, DownloadFailure{.kind = K::httpStatus, .status = 500}},
      {"a folder sent on to http", debian, "tohttp", true, DownloadFailure{.kind = K::insecureRedirect}},
      {"every answer an HTML page", debian, "html", true, FoundOnline{}},
      {"a folder without lists", bare, "plain", true, FoundOnline{.indexRead = true}},
      {"a folder the server hasn't", nowhere, "plain", true, FoundOnline{}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    std::variant<FoundOnline, DownloadFailure> outcome = search(testCase.tree, testCase.prefix, testCase.trusted);
    if (auto* failure = std::get_if<DownloadFailure>(&outcome); failure && failure->kind == K::tls) failure->detail.clear();
    EXPECT_EQ(outcome, testCase.outcome) << describe(outcome);
    // No list: nothing kept of what was fetched.
    if (std::holds_alternative<FoundOnline>(outcome)) {
      EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
  }
}

// A stop ends the search before its next request.
TEST_F(PublisherListsTest, AStopEndsTheSearch) {
  const PublisherTree& debian = treeOf(trees, Publisher::debian);
  const qsizetype before = server.requests().size();
  const auto outcome = search(debian, "noindex", true, [&] { return server.requests().size() >= before + 3; });
  EXPECT_EQ(outcome, (std::variant<FoundOnline, DownloadFailure>(DownloadFailure{.kind = DownloadFailure::Kind::stopped})))
      << describe(outcome);
  EXPECT_EQ(server.requests().size(), before + 3);
  // Nothing half fetched is left in the folder.
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
}
