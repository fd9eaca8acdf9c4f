// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-cli writing an image from a web address onto loop sticks, from
// the tests' own HTTPS server on loopback, each of its faults in turn: the
// stick holds the image and the end says "Done!", or the write fails with
// the reason, the stick untouched where the failure came before the erase.
#include "CommandLineTools.h"
#include "HttpsServer.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A hybrid ISO padded past the inspection's first look (16 MiB), so that a
// fault late in the body comes while the stick is being written.
QByteArray paddedHybrid(qint64 size) {
  QByteArray image = bytesOf(QUORVEL_TEST_IMAGES "/hybrid-shim.iso");
  image.append(randomBytes(size - image.size(), 7));
  return image;
}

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
  Run cliRun(const StickTools& tools, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(cli, tools.with(QStringList{"--test-ca", server.caCertificate()} + arguments));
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
    // The last word (the download's own events carry none).
    QString said;
    for (const QJsonObject& event : run.events) {
      if (event.contains("message")) said = event.value("message").toString();
    }
    EXPECT_EQ(said, testCase.message) << run.text.toStdString();
    if (testCase.code == 0) {
      EXPECT_TRUE(loop.contents(image.size()) == image);
    }
    if (!testCase.erased) {
      EXPECT_TRUE(loop.contents(MiB) == before) << "nothing erased";
    } else if (testCase.code != 0) {
      EXPECT_FALSE(loop.contents(MiB) == before) << "written in part";
    }
  }
}
