// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-cli writing an image from a web address onto loop sticks, from
// the tests' own HTTPS server on loopback, each of its faults in turn: the
// stick holds the image and the end says "Done!", or the write fails with
// the reason, the stick untouched where the failure came before the erase.
#include "CommandLineTools.h"
#include "HttpsServer.h"
#include "PtyProcess.h"
#include "PublisherTrees.h"
#include "TestFiles.h"

#include "core/checksums/SignatureCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The last words a run said (the download's own events carry none).
QString lastWords(const QList<QJsonObject>& events) {
  QString said;
  for (const QJsonObject& event : events) {
    if (event.contains("message")) said = event.value("message").toString();
  }
  return said;
}

// A hybrid ISO padded past the inspection's first look (16 MiB), so that a
// fault late in the body comes while the stick is being written.
QByteArray paddedHybrid(qint64 size) { return paddedFile(QUORVEL_TEST_IMAGES "/hybrid-shim.iso", size, 7); }

class WebWrite : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.listening());
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("HOME", home.path());
  }

  // The command with its test tools and the server's CA, in a home of its own.
  struct Run {
    int code = -1;
    QList<QJsonObject> events;
    QString text;
  };
  Run cliRun(const StickTools& tools, const QStringList& arguments, bool trusted = true) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(cli, tools.with((trusted ? QStringList{"--test-ca", server.caCertificate()} : QStringList()) + arguments));
    if (!process.waitForFinished(180'000)) process.kill();
    ToolOutput output{process.exitCode(), process.readAllStandardOutput(), {}};
    return {process.exitCode(), jsonLines(output), QString::fromUtf8(output.data + process.readAllStandardError())};
  }

  void publish(const QString& folder, const QString& name, const QByteArray& bytes, const QByteArray& listed = {}) {
    putFile(server.files() + "/" + folder + "/" + name, bytes);
    const QByteArray digest = listed.isEmpty() ? QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() : listed;
    putFile(server.files() + "/" + folder + "/SHA256SUMS", digest + "  " + name.toUtf8() + "\n");
  }

  QTemporaryDir served;
  HttpsServer server{served.path(), 12'000'000};
  QTemporaryDir home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

}  // namespace

TEST_F(WebWrite, EachFaultEndsInTheImageOrInItsReason) {
  // Its first 30 % comes after the look at its first 16 MiB, at 12 MB/s.
  const QByteArray image = paddedHybrid(80 * MiB);
  publish("debian", "debian.iso", image);
  publish("wrong", "debian.iso", image, QByteArray(64, 'c'));
  LoopDevice loop(96 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  const QString nothing = " Nothing was erased.";
  const QString incomplete = " The USB stick is incomplete now — write it again or erase it.";
  const QString done = "Done! The USB stick was written and checked; it matches SHA256SUMS. It has been ejected — you can unplug it.";
  const struct {
    const char* path;
    int code;
    QString message;  // the last event's
    bool erased;
  } cases[] = {
      {"plain/debian/debian.iso", 0, done, true},
      {"cut/debian/debian.iso", 0, done, true},
      {"cut99/debian/debian.iso", 0, done, true},
      // Nothing for a minute: given up after 30 s, and asked again from there.
      {"pause/debian/debian.iso", 0, done, true},
      {"missing/debian/debian.iso", 1, "The server has no file at this address. The address may be out of date." + nothing, false},
      {"gzip/debian/debian.iso", 1, "The server sent the file compressed (gzip), not as it is. Try another server." + nothing, false},
      {"html/debian/debian.iso", 1, "This address gives a web page, not an image. Copy the link to the image itself." + nothing, false},
      {"tohttp/debian/debian.iso", 1,
       "The server sent Quorvel on to an address that isn't secure. Nothing was taken from it." + nothing, false},
      {"loop/debian/debian.iso", 1, "The server sent Quorvel on too many times. The address may be out of date." + nothing, false},
      {"norange/debian/debian.iso", 1, "The download broke off, and the server can't go on from there. Try again." + incomplete, true},
      {"changes/debian/debian.iso", 1, "The file on the server changed during the download. Try again." + incomplete, true},
      // Qt keeps what was announced: only the digest can tell.
      {"long/debian/debian.iso", 5,
       "The image doesn't match its checksum: the download is damaged or was changed. Download it again.", true},
      {"plain/wrong/debian.iso", 5,
       "The image doesn't match its checksum: the download is damaged or was changed. Download it again.", true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.path);
    QDir(home.filePath("cache")).removeRecursively();
    const QByteArray before = randomBytes(MiB, 3);
    {
      QFile device(loop.device());
      ASSERT_TRUE(device.open(QIODevice::WriteOnly));
      ASSERT_EQ(device.write(before), before.size());
    }
    const Run run = cliRun(tools, {"write", "--yes", "--json", server.base() + testCase.path, loop.device()});
    EXPECT_EQ(run.code, testCase.code) << run.text.toStdString();
    EXPECT_EQ(lastWords(run.events), testCase.message) << run.text.toStdString();
    if (testCase.code == 0) {
      EXPECT_TRUE(loop.contents(image.size()) == image);
    }
    if (!testCase.erased) {
      EXPECT_TRUE(loop.contents(MiB) == before) << "nothing erased";
    } else if (testCase.code != 0) {
      EXPECT_FALSE(loop.contents(MiB) == before) << "written in part";
    }
  }
  // A certificate nobody here vouches for: never passed, nothing erased.
  const QByteArray before = loop.contents(MiB);
  const Run untrusted = cliRun(tools, {"write", "--yes", "--json", server.base() + "plain/debian/debian.iso", loop.device()}, false);
  EXPECT_EQ(untrusted.code, 1) << untrusted.text.toStdString();
  EXPECT_TRUE(lastWords(untrusted.events).startsWith("The server's certificate can't be trusted (")) << untrusted.text.toStdString();
  EXPECT_TRUE(lastWords(untrusted.events).endsWith("). Nothing was taken from it. Nothing was erased.")) << untrusted.text.toStdString();
  EXPECT_TRUE(loop.contents(MiB) == before);
}

// Killed mid-download, the same write again: it goes on from the .part the
// cache kept (the server is asked for the rest, from where it stopped), and
// the stick holds the image, checked against the list as it was read.
TEST_F(WebWrite, AKilledDownloadResumesFromItsPart) {
  const QByteArray image = paddedHybrid(80 * MiB);
  publish("debian", "debian.iso", image);
  LoopDevice loop(96 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  const QString url = server.base() + "plain/debian/debian.iso";
  const QString key = QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex();
  const QString part = home.filePath("cache/Quorvel/images/" + key + "/debian.iso.part");
  {
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(cli, tools.with({"--test-ca", server.caCertificate(), "write", "--yes", "--json", url, loop.device()}));
    ASSERT_TRUE(first.waitForStarted());
    for (int waited = 0; waited < 600 && QFileInfo(part).size() < 30 * MiB; ++waited) QThread::msleep(50);
    ASSERT_GE(QFileInfo(part).size(), 30 * MiB);
    first.kill();
    first.waitForFinished();
  }
  const qint64 kept = QFileInfo(part).size();
  const Run again = cliRun(tools, {"write", "--yes", "--json", url, loop.device()});
  EXPECT_EQ(again.code, 0) << again.text.toStdString();
  EXPECT_TRUE(loop.contents(image.size()) == image);
  const QStringList asked = server.requests().filter("/plain/debian/debian.iso ");
  ASSERT_FALSE(asked.isEmpty());
  // Ranges are asked in whole bytes from the .part's end: at least what was kept.
  const QString resumed = asked.last();
  EXPECT_TRUE(resumed.startsWith("/plain/debian/debian.iso Range=bytes=")) << resumed.toStdString();
  EXPECT_GE(resumed.section("bytes=", 1).section('-', 0, 0).toLongLong(), kept) << resumed.toStdString();
  // Kept whole in the cache, under the list's digest.
  EXPECT_TRUE(fileBytes(home.filePath("cache/Quorvel/images/" + key + "/debian.iso")) == image);
}

// A compressed disk image and a hybrid ISO, each written to two sticks at
// once from one download: every stick byte for byte the image's content.
TEST_F(WebWrite, OneDownloadWritesTwoSticksAtOnce) {
  const QByteArray disk = fileBytes(QUORVEL_TEST_IMAGES "/disk-gpt.img");
  const QByteArray iso = paddedHybrid(40 * MiB);
  ASSERT_FALSE(disk.isEmpty());
  publish("pi", "disk-gpt.img.xz", fileBytes(QUORVEL_TEST_IMAGES "/disk-gpt.img.xz"));
  publish("debian", "debian.iso", iso);
  LoopDevice first(64 * MiB);
  LoopDevice second(64 * MiB);
  ASSERT_TRUE(first.isValid() && second.isValid());
  const StickTools tools({&first, &second});
  const struct {
    const char* path;
    const QByteArray& content;
  } images[] = {{"plain/pi/disk-gpt.img.xz", disk}, {"plain/debian/debian.iso", iso}};
  for (const auto& each : images) {
    SCOPED_TRACE(each.path);
    const Run run = cliRun(tools, {"write", "--yes", "--json", "--no-sparse", server.base() + each.path, first.device(), second.device()});
    EXPECT_EQ(run.code, 0) << run.text.toStdString();
    EXPECT_TRUE(first.contents(each.content.size()) == each.content);
    EXPECT_TRUE(second.contents(each.content.size()) == each.content);
  }
}

// The publishers' own trees, signed: a good signature is named at the end;
// a list changed after signing is said before anything is erased, and with
// --yes nothing is.
TEST_F(WebWrite, APublishersSignatureIsJudgedBeforeTheErase) {
  const SigningKey key;
  ASSERT_TRUE(key.made());
  QDir().mkpath(home.filePath(".gnupg"));
  ASSERT_TRUE(QFile::copy(key.keyring(), home.filePath(".gnupg/pubring.gpg")));
  const QString source = home.filePath("debian.iso");
  const QByteArray image = paddedHybrid(24 * MiB);
  putFile(source, image);
  const QList<PublisherTree> trees =
      writePublisherTrees(server.files(), {{Publisher::debian, source}, {Publisher::fedora, source}}, key);
  ASSERT_EQ(trees.size(), 2);
  LoopDevice loop(64 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  for (const PublisherTree& tree : trees) {
    SCOPED_TRACE(toText(tree.publisher).toStdString());
    const Run run = cliRun(tools, {"write", "--yes", "--json", tree.imageUrl(server.base(), "plain").toString(), loop.device()});
    EXPECT_EQ(run.code, 0) << run.text.toStdString();
    EXPECT_EQ(lastWords(run.events),
              "Done! The USB stick was written and checked; it matches " + tree.listName + " (signed by " + key.signer() +
                  "). It has been ejected — you can unplug it.");
    EXPECT_TRUE(loop.contents(image.size()) == image);
  }
  // Changed after it was signed: disowned, before the erase.
  const PublisherTree& debian = trees.first();
  QFile list(server.files() + "/" + debian.listPath());
  ASSERT_TRUE(list.open(QIODevice::Append));
  list.write(QByteArray(128, 'd') + "  other.iso\n");
  list.close();
  const QByteArray before = randomBytes(MiB, 5);
  {
    QFile device(loop.device());
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    ASSERT_EQ(device.write(before), before.size());
  }
  QDir(home.filePath("cache")).removeRecursively();
  const Run refused = cliRun(tools, {"write", "--yes", "--json", debian.imageUrl(server.base(), "plain").toString(), loop.device()});
  EXPECT_EQ(refused.code, 5) << refused.text.toStdString() << server.requests().join("\n").toStdString();
  EXPECT_TRUE(lastWords(refused.events).endsWith(" Nothing was erased.")) << refused.text.toStdString();
  EXPECT_TRUE(loop.contents(MiB) == before);
}

// A metalink's mirrors: the first that fails gives way to the next, which
// goes on from where the first broke off, the publisher's signed digest
// (from beside the first address) judging the whole.
TEST_F(WebWrite, AMetalinksMirrorsStandInForEachOther) {
  const SigningKey key;
  ASSERT_TRUE(key.made());
  QDir().mkpath(home.filePath(".gnupg"));
  ASSERT_TRUE(QFile::copy(key.keyring(), home.filePath(".gnupg/pubring.gpg")));
  const QByteArray image = paddedHybrid(24 * MiB);
  publish("debian", "debian.iso", image);
  // The first mirror has the list but breaks off at 30 % and can't resume there.
  putFile(server.files() + "/mirror/debian.iso", image);
  putFile(server.files() + "/mirror/SHA256SUMS", fileBytes(server.files() + "/debian/SHA256SUMS"));
  ASSERT_TRUE(key.sign(server.files() + "/mirror/SHA256SUMS", server.files() + "/mirror/SHA256SUMS.gpg", SigningKey::Form::detached));
  putFile(server.files() + "/debian.iso.meta4",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metalink xmlns=\"urn:ietf:params:xml:ns:metalink\">\n"
          "  <file name=\"debian.iso\">\n    <size>" + QByteArray::number(image.size()) + "</size>\n"
          "    <url priority=\"1\">" + server.base().toUtf8() + "norange/mirror/debian.iso</url>\n"
          "    <url priority=\"2\">" + server.base().toUtf8() + "plain/debian/debian.iso</url>\n  </file>\n</metalink>\n");
  LoopDevice loop(64 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  const Run run = cliRun(tools, {"write", "--yes", "--json", server.base() + "plain/debian.iso.meta4", loop.device()});
  EXPECT_EQ(run.code, 0) << run.text.toStdString();
  EXPECT_EQ(lastWords(run.events), "Done! The USB stick was written and checked; it matches SHA256SUMS (signed by " + key.signer() +
                                       "). It has been ejected — you can unplug it.");
  EXPECT_TRUE(loop.contents(image.size()) == image);
  const QStringList asked = server.requests().filter("/plain/debian/debian.iso");
  ASSERT_EQ(asked.size(), 1) << server.requests().join('\n').toStdString();
  EXPECT_EQ(asked.first(), QString("/plain/debian/debian.iso Range=bytes=%1- If-Range=-").arg(image.size() * 30 / 100));
}

// quorvel-cli download: the file and, beside it, its publisher's list (so a
// later write finds it there); then the cache's list, and what deletes it.
TEST_F(WebWrite, DownloadsAndTheCacheFromTheCommandLine) {
  const QByteArray image = paddedHybrid(2 * MiB);
  publish("debian", "debian.iso", image);
  const LoopDevice none(MiB);
  const StickTools tools({&none});
  const QString saved = home.filePath("saved/debian.iso");
  QDir().mkpath(home.filePath("saved"));
  const Run downloaded = cliRun(tools, {"download", "--json", server.base() + "cut/debian/debian.iso", saved});
  EXPECT_EQ(downloaded.code, 0) << downloaded.text.toStdString();
  EXPECT_EQ(lastWords(downloaded.events), QString::fromUtf8("✓ Matches SHA256SUMS (not signed)"));
  EXPECT_TRUE(fileBytes(saved) == image);
  EXPECT_TRUE(QFileInfo::exists(home.filePath("saved/SHA256SUMS")));
  // A list that names another digest: downloaded, and said not to match.
  publish("wrong", "debian.iso", image, QByteArray(64, 'c'));
  const Run wrong = cliRun(tools, {"download", "--json", server.base() + "plain/wrong/debian.iso", home.filePath("wrong.iso")});
  EXPECT_EQ(wrong.code, 5) << wrong.text.toStdString();

  // Written once, kept in the cache: listed, then removed by name, then nothing is left.
  LoopDevice loop(16 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickTools stick({&loop});
  EXPECT_EQ(cliRun(stick, {"write", "--yes", "--json", server.base() + "plain/debian/debian.iso", loop.device()}).code, 0);
  const Run listed = cliRun(tools, {"cache", "--json"});
  ASSERT_EQ(listed.events.size(), 1) << listed.text.toStdString();
  EXPECT_EQ(listed.events.first().value("name").toString(), "debian.iso");
  EXPECT_EQ(listed.events.first().value("size").toDouble(), double(image.size()));
  EXPECT_TRUE(listed.events.first().value("complete").toBool());
  EXPECT_EQ(cliRun(tools, {"cache", "remove", "other.iso"}).code, 1);
  EXPECT_EQ(cliRun(tools, {"cache", "remove", "debian.iso"}).code, 0);
  EXPECT_EQ(lastWords(cliRun(tools, {"cache", "list", "--json"}).events), "No downloaded images.");
}

namespace {

// A small file system of its own at `folder` (as a nearly full disk is), gone with the object.
struct SmallDisk {
  SmallDisk(const QString& folder, qint64 size) : folder(folder) {
    QDir().mkpath(folder);
    mounted = runTool("/bin/mount", {"-t", "tmpfs", "-o", "size=" + QString::number(size), "tmpfs", folder}).code == 0;
  }
  ~SmallDisk() {
    if (mounted) runTool("/bin/umount", {"-l", folder});
  }
  QString folder;
  bool mounted = false;
};

}  // namespace

// No room in the cache's disk: the write goes on from a temporary copy, and
// says it won't be kept; no room anywhere: said before anything is erased.
TEST_F(WebWrite, ADiskWithoutRoomForTheDownload) {
  const QByteArray image = paddedHybrid(24 * MiB);
  publish("debian", "debian.iso", image);
  const SmallDisk cache(home.filePath("cache"), 8 * MiB);
  ASSERT_TRUE(cache.mounted);
  LoopDevice loop(64 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  const QString url = server.base() + "plain/debian/debian.iso";
  const QString temporary = home.filePath("tmp");
  QDir().mkpath(temporary);
  environment.insert("TMPDIR", temporary);
  const Run written = cliRun(tools, {"write", "--yes", "--json", url, loop.device()});
  EXPECT_EQ(written.code, 0) << written.text.toStdString();
  EXPECT_TRUE(written.text.contains("There isn't room to keep this download for the next stick: it is deleted once written."))
      << written.text.toStdString();
  EXPECT_TRUE(loop.contents(image.size()) == image);
  EXPECT_TRUE(QDir(temporary).isEmpty()) << QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(' ').toStdString();

  const SmallDisk small(temporary, 8 * MiB);
  ASSERT_TRUE(small.mounted);
  const QByteArray before = loop.contents(MiB);
  const Run refused = cliRun(tools, {"write", "--yes", "--json", url, loop.device()});
  EXPECT_EQ(refused.code, 1) << refused.text.toStdString();
  EXPECT_EQ(lastWords(refused.events),
            "There's no room on this computer for the download (25.2 MB). Free some space, then try again. Nothing was erased.");
  EXPECT_TRUE(loop.contents(MiB) == before);
}

// A compressed download's content size, from the xz index its end holds
// (fetched apart): too big for the stick is said before anything is erased.
TEST_F(WebWrite, ACompressedDownloadTooBigForTheStickIsRefusedFirst) {
  publish("pi", "disk-gpt.img.xz", fileBytes(QUORVEL_TEST_IMAGES "/disk-gpt.img.xz"));
  LoopDevice loop(32 * MiB);  // the content is 48 MiB
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  const QByteArray before = randomBytes(MiB, 9);
  {
    QFile device(loop.device());
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    ASSERT_EQ(device.write(before), before.size());
  }
  const Run refused = cliRun(tools, {"write", "--yes", "--json", server.base() + "plain/pi/disk-gpt.img.xz", loop.device()});
  EXPECT_EQ(refused.code, 3) << refused.text.toStdString();
  EXPECT_TRUE(lastWords(refused.events).contains("The image needs 50.3 MB, but the USB stick has 33.6 MB."))
      << refused.text.toStdString();
  EXPECT_TRUE(loop.contents(MiB) == before);
  EXPECT_FALSE(server.requests().filter("Range=bytes=").isEmpty());
}

// A catalogue entry by its id: its current release found from the
// publisher's folder, its list signed by the pinned key, written while it
// downloads; the same entry again comes from the cache (no second download).
TEST_F(WebWrite, ACatalogueEntryIsWrittenByItsId) {
  const SigningKey key("Publisher CD signing key <cd@example.org>");
  ASSERT_TRUE(key.made());
  const QByteArray older = paddedHybrid(4 * MiB);
  const QByteArray image = paddedFile(QUORVEL_TEST_IMAGES "/hybrid-shim.iso", 24 * MiB, 11);
  putFile(server.files() + "/debian-cd/current/debian-12.9.0-amd64-netinst.iso", older);
  putFile(server.files() + "/debian-cd/current/debian-12.10.0-amd64-netinst.iso", image);
  const QString list = server.files() + "/debian-cd/current/SHA512SUMS";
  putFile(list, QCryptographicHash::hash(older, QCryptographicHash::Sha512).toHex() + "  debian-12.9.0-amd64-netinst.iso\n" +
                    QCryptographicHash::hash(image, QCryptographicHash::Sha512).toHex() + "  debian-12.10.0-amd64-netinst.iso\n");
  ASSERT_TRUE(key.sign(list, list + ".sign", SigningKey::Form::armored));
  const QString fingerprint = key.fingerprint();
  ASSERT_EQ(fingerprint.size(), 40);
  const QString catalogue = home.filePath("catalogue/catalogue.json");
  putFile(home.filePath("catalogue/keys/test-cd.gpg"), fileBytes(key.keyring()));
  putFile(catalogue, QString(R"({"format": 1, "date": "2027-01-03", "groups": [{"id": "server", "name": "Servers"}],
    "entries": [{"id": "debian-netinst", "group": "server", "name": "Debian", "description": "The network installer",
      "architectures": ["amd64"], "source": "the tests' own",
      "recipe": {"folder": "%1plain/debian-cd/current/", "list": "SHA512SUMS", "signature": "SHA512SUMS.sign",
                 "proof": "detached-list", "image": "^debian-([0-9][0-9.]*)-amd64-netinst\\.iso$",
                 "keys": [{"file": "test-cd.gpg", "fingerprints": ["%2"]}]}}]})")
                         .arg(server.base(), fingerprint)
                         .toUtf8());
  LoopDevice loop(64 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  const Run listed = cliRun(tools, {"catalogue", "--json", "--catalogue", catalogue, "debian"});
  EXPECT_EQ(listed.code, 0) << listed.text.toStdString();
  ASSERT_FALSE(listed.events.isEmpty()) << listed.text.toStdString();
  EXPECT_EQ(listed.events.last().value("version").toString(), "12.10.0") << listed.text.toStdString();

  const QString done = "Done! The USB stick was written and checked; it matches SHA512SUMS (signed by " + key.signer() +
                       "). It has been ejected — you can unplug it.";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Run written = cliRun(tools, {"write", "--yes", "--json", "--catalogue", catalogue, "debian-netinst", loop.device()});
    EXPECT_EQ(written.code, 0) << written.text.toStdString();
    EXPECT_EQ(lastWords(written.events), done) << written.text.toStdString();
    EXPECT_TRUE(loop.contents(image.size()) == image);
  }
  EXPECT_EQ(server.requests().filter(QRegularExpression("^/plain/debian-cd/current/debian-12.10.0-amd64-netinst.iso ")).size(), 1)
      << server.requests().join('\n').toStdString();

  // Asked on a terminal, the question names the file as the server does, not the download's .part.
  QStringList asking{"HOME=" + home.path(), "XDG_CACHE_HOME=" + home.filePath("fresh-cache"), cli};
  asking += tools.with({"--test-ca", server.caCertificate(), "write", "--catalogue", catalogue, "debian-netinst", loop.device()});
  const auto question = PtyProcess::start("/usr/bin/env", asking);
  ASSERT_TRUE(question);
  ASSERT_TRUE(question->waitFor("Type \xE2\x80\x9Cyes\xE2\x80\x9D to go on: ")) << question->output().toStdString();
  EXPECT_TRUE(question->output().contains("replaced with debian-12.10.0-amd64-netinst.iso.")) << question->output().toStdString();
  EXPECT_FALSE(question->output().contains(".part")) << question->output().toStdString();
  question->type("no\n");
  EXPECT_EQ(question->wait(), 4);
}

// Arch's shape: a dated folder per release, a list over HTTPS that nobody
// signs and a detached signature over the image itself, which the signature
// tool reads as the image arrives. An image changed since it was signed
// (its list changed with it, as a mirror's could be) leaves the stick
// incomplete, never "signed by".
TEST_F(WebWrite, AnImageSignedItselfIsCheckedAsItArrives) {
  const SigningKey key("Arch Test Master Key <master@example.org>");
  ASSERT_TRUE(key.made());
  const QByteArray image = paddedFile(QUORVEL_TEST_IMAGES "/hybrid-shim.iso", 24 * MiB, 13);
  putFile(home.filePath("catalogue/keys/arch-test.gpg"), fileBytes(key.keyring()));
  LoopDevice loop(64 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  const struct {
    const char* name;
    QString folder;
    bool changed;
  } cases[] = {{"as signed", "arch", false}, {"changed by one byte", "arch-changed", true}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    QByteArray served = image;
    if (testCase.changed) served[served.size() / 2] = char(served[served.size() / 2] ^ 1);
    ASSERT_TRUE(writeArchLikeRelease(server.files(), testCase.folder, image, served, key));
    putFile(home.filePath("catalogue/entry.json"), archLikeCatalogue(server.base(), testCase.folder, key.fingerprint()));

    const Run written =
        cliRun(tools, {"write", "--yes", "--json", "--catalogue", home.filePath("catalogue/entry.json"), "archlinux", loop.device()});
    const QString words = lastWords(written.events);
    if (!testCase.changed) {
      EXPECT_EQ(written.code, 0) << written.text.toStdString();
      EXPECT_EQ(words, "Done! The USB stick was written and checked; its image is signed by " + key.signer() +
                           ". It has been ejected — you can unplug it.")
          << written.text.toStdString();
      EXPECT_TRUE(loop.contents(image.size()) == image);
      const Run saved = cliRun(tools, {"download", "--catalogue", home.filePath("catalogue/entry.json"), "archlinux",
                                       home.filePath("archlinux.iso")});
      EXPECT_EQ(saved.code, 0) << saved.text.toStdString();
      EXPECT_TRUE(saved.text.contains("The image is signed by " + key.signer() + ".")) << saved.text.toStdString();
      EXPECT_TRUE(QFile::exists(home.filePath("archlinux-2027.01.01-x86_64.iso.sig")));
      QFile::remove(home.filePath("archlinux.iso"));
    } else {
      // Downloaded to a file: the same signature judges it, and it is said.
      const Run saved = cliRun(tools, {"download", "--catalogue", home.filePath("catalogue/entry.json"), "archlinux",
                                       home.filePath("archlinux.iso")});
      EXPECT_EQ(saved.code, 5) << saved.text.toStdString();
      EXPECT_TRUE(saved.text.contains("The image isn't what its publisher signed")) << saved.text.toStdString();
      EXPECT_EQ(written.code, 5) << written.text.toStdString();
      EXPECT_EQ(words, "The image isn't what its publisher signed: the download is damaged or was changed. The USB stick is "
                       "incomplete now — write it again or erase it.")
          << written.text.toStdString();
      EXPECT_FALSE(written.text.contains("signed by")) << written.text.toStdString();
    }
  }
}

// Raspberry Pi's list as a catalogue at an address: a category in a document
// of its own (subitems_url), each image held to the download's digest and
// to its content's once decompressed. A content digest that differs (the
// download's matching) fails the write; nothing says "signed by".
TEST_F(WebWrite, RaspberryPisListIsHeldToItsDigests) {
  const QByteArray disk = fileBytes(QUORVEL_TEST_IMAGES "/disk-gpt.img");
  const QByteArray xz = fileBytes(QUORVEL_TEST_IMAGES "/disk-gpt.img.xz");
  putFile(server.files() + "/pi/images/disk-gpt.img.xz", xz);
  const auto item = [&](const QString& name, const QByteArray& content) {
    return QString(R"({"name": "%1", "description": "A test image", "url": "%2plain/pi/images/disk-gpt.img.xz",
      "extract_size": %3, "extract_sha256": "%4", "image_download_size": %5, "image_download_sha256": "%6",
      "release_date": "2026-11-24", "devices": ["pi5-64bit"], "init_format": "cloudinit-rpi"})")
        .arg(name, server.base())
        .arg(disk.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()))
        .arg(xz.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(xz, QCryptographicHash::Sha256).toHex()));
  };
  QByteArray damaged = disk;
  damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 1);
  putFile(server.files() + "/pi/os_list_imagingutility_v4.json",
          QString(R"({"imager": {}, "os_list": [{"name": "Other", "description": "More",
            "subitems_url": "%1plain/pi/other.json"}]})").arg(server.base()).toUtf8());
  putFile(server.files() + "/pi/other.json",
          ("{\"os_list\": [" + item("Good OS", disk) + ", " + item("Listed wrong", damaged) + "]}").toUtf8());
  const QString address = server.base() + "plain/pi/os_list_imagingutility_v4.json";

  LoopDevice loop(64 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  const Run listed = cliRun(tools, {"catalogue", "--json", "--catalogue", address});
  EXPECT_EQ(listed.code, 0) << listed.text.toStdString();
  QStringList ids;
  for (const QJsonObject& event : listed.events) {
    if (event.value("event") != "entry") continue;
    ids << event.value("id").toString();
    EXPECT_EQ(event.value("vouch").toString(), "Checked against the list 127.0.0.1 publishes");
  }
  EXPECT_EQ(ids, (QStringList{"other-good-os", "other-listed-wrong"})) << listed.text.toStdString();

  const Run good = cliRun(tools, {"write", "--yes", "--json", "--catalogue", address, "other-good-os", loop.device()});
  EXPECT_EQ(good.code, 0) << good.text.toStdString();
  EXPECT_EQ(lastWords(good.events), "Done! The USB stick was written and checked; it matches os_list_imagingutility_v4.json. It has been "
                                    "ejected — you can unplug it.")
      << good.text.toStdString();
  EXPECT_TRUE(loop.contents(disk.size()) == disk);

  // The same list named by Quorvel's catalogue, its images shown in a group of the catalogue's.
  const QString catalogue = home.filePath("catalogue/catalogue.json");
  putFile(catalogue, QString(R"({"format": 1, "date": "2027-01-03", "groups": [{"id": "raspberrypi", "name": "Raspberry Pi"}],
    "lists": [{"group": "raspberrypi", "address": "%1"}], "entries": []})").arg(address).toUtf8());
  const Run shown = cliRun(tools, {"catalogue", "--json", "--catalogue", catalogue});
  EXPECT_EQ(shown.code, 0) << shown.text.toStdString();
  ASSERT_FALSE(shown.events.isEmpty());
  EXPECT_EQ(shown.events.last().value("group").toString(), "raspberrypi") << shown.text.toStdString();
  EXPECT_EQ(shown.events.last().value("description").toString(), "Other: A test image") << shown.text.toStdString();
  const Run byId = cliRun(tools, {"write", "--yes", "--json", "--catalogue", catalogue, "other-good-os", loop.device()});
  EXPECT_EQ(byId.code, 0) << byId.text.toStdString();

  const Run wrong = cliRun(tools, {"write", "--yes", "--json", "--catalogue", address, "other-listed-wrong", loop.device()});
  EXPECT_EQ(wrong.code, 5) << wrong.text.toStdString();
  EXPECT_EQ(lastWords(wrong.events), "The image doesn't match its checksum: the download is damaged or was changed. Download it again.")
      << wrong.text.toStdString();

  // Only https: a plain address is refused before anything is fetched.
  QString plain = address;
  const Run refused = cliRun(tools, {"catalogue", "--catalogue", plain.replace("https://", "http://")});
  EXPECT_EQ(refused.code, 1);
  EXPECT_TRUE(refused.text.contains("Quorvel reads a catalogue only from an https address")) << refused.text.toStdString();
}

// Without the network the catalogue still shows, with its date; an entry's
// current release can't be found, which is said, and nothing is erased.
TEST_F(WebWrite, OfflineTheCatalogueShowsAndNothingIsErased) {
  const QString catalogue = home.filePath("catalogue/catalogue.json");
  putFile(catalogue, R"({"format": 1, "date": "2027-01-03", "groups": [{"id": "tools", "name": "Tools"}],
    "lists": [{"group": "tools", "address": "https://127.0.0.1:1/os_list.json"}],
    "entries": [{"id": "memtest", "group": "tools", "name": "Memtest86+", "description": "Tests memory",
      "architectures": ["amd64"], "source": "the tests' own",
      "recipe": {"folder": "https://127.0.0.1:1/memtest/", "list": "sha256sum.txt", "proof": "https-list",
                 "image": "^mt86plus_([0-9.]+)_x86_64\\.iso$"}}]})");
  LoopDevice loop(16 * MiB);
  ASSERT_TRUE(loop.isValid());
  const QByteArray before = loop.contents(MiB);
  const StickTools tools({&loop});
  const Run shown = cliRun(tools, {"catalogue", "--catalogue", catalogue});
  EXPECT_EQ(shown.code, 0) << shown.text.toStdString();
  EXPECT_TRUE(shown.text.contains("memtest")) << shown.text.toStdString();
  EXPECT_TRUE(shown.text.contains("The list at https://127.0.0.1:1/os_list.json can't be read now: Quorvel couldn't reach the server"))
      << shown.text.toStdString();
  const Run named = cliRun(tools, {"catalogue", "--catalogue", catalogue, "memtest"});
  EXPECT_EQ(named.code, 1);
  EXPECT_TRUE(named.text.contains("Quorvel couldn't reach the server")) << named.text.toStdString();
  const Run written = cliRun(tools, {"write", "--yes", "--catalogue", catalogue, "memtest", loop.device()});
  EXPECT_EQ(written.code, 1);
  EXPECT_TRUE(written.text.contains("Quorvel couldn't reach the server")) << written.text.toStdString();
  EXPECT_TRUE(written.text.contains("Nothing was erased.")) << written.text.toStdString();
  EXPECT_TRUE(loop.contents(MiB) == before);
}
