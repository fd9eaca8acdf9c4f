// SPDX-License-Identifier: GPL-3.0-or-later
// Downloads from a loopback HTTPS server of the tests' own, trusted through
// its own CA, each path misbehaving as a server can.
#include "network/Download.h"

#include "core/images/ImageFormats.h"

#include "RecordingScript.h"
#include "TestFiles.h"
#include "platform/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;

class DownloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    QDir().mkpath(root.filePath("files"));
    image = randomBytes(3 * MiB + 17, 23);
    writeFile(root.filePath("files/debian.iso"), image);
    server = platform::ChildProcess::start(QStringLiteral("/usr/bin/python3"),
                                           {QStringLiteral(QUORVEL_SOURCE_DIR "/tests/helpers/https-server.py"), root.path()});
    for (int waited = 0; waited < 200 && !QFile::exists(root.filePath("port")); ++waited) QThread::msleep(50);
    QFile port(root.filePath("port"));
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    base = "https://127.0.0.1:" + QString::fromLatin1(port.readAll()) + "/";
  }
  void TearDown() override {
    if (server) server->terminate();
  }

  DownloadOutcome fetch(const QString& path, std::chrono::milliseconds stall = std::chrono::seconds(30)) {
    DownloadRequest request{.url = QUrl(base + path),
                            .destination = root.filePath("got.iso"),
                            .retries = 3,
                            .stall = stall,
                            .extraCertificates = {root.filePath("ca.pem")}};
    return download(request, [](const DownloadProgress&) {}, [] { return false; });
  }
  QStringList requests() const {
    QFile log(root.filePath("requests.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
  }

  QTemporaryDir root;
  QByteArray image;
  QString base;
  std::shared_ptr<platform::ChildProcess> server;
};

}  // namespace

// Whole, or resumed where the connection dropped with Range and If-Range:
// the file is the server's byte for byte.
TEST_F(DownloadTest, ADroppedConnectionIsResumedWhereItStopped) {
  for (const char* path : {"plain/debian.iso", "cut/debian.iso"}) {
    SCOPED_TRACE(path);
    QFile::remove(root.filePath("got.iso"));
    const DownloadOutcome outcome = fetch(path);
    ASSERT_TRUE(std::holds_alternative<DownloadDone>(outcome)) << toText(std::get<DownloadFailure>(outcome).kind).toStdString();
    EXPECT_EQ(std::get<DownloadDone>(outcome).size, image.size());
    EXPECT_TRUE(fileBytes(root.filePath("got.iso")) == image);
    EXPECT_FALSE(QFile::exists(root.filePath("got.iso.part")));
  }
  // The cut one asked for the rest of the same version.
  const QStringList asked = requests();
  ASSERT_EQ(asked.size(), 3);
  EXPECT_EQ(asked[1], "/cut/debian.iso Range=- If-Range=-");
  EXPECT_EQ(asked[2], QString("/cut/debian.iso Range=bytes=%1- If-Range=\"v1\"").arg(image.size() * 30 / 100));
}

// What a server can get wrong ends the download with its reason, never a
// file that isn't the server's.
TEST_F(DownloadTest, WhatCantBeTrustedEndsTheDownload) {
  using K = DownloadFailure::Kind;
  const struct {
    const char* path;
    DownloadFailure failure;
  } cases[] = {
      {"missing/debian.iso", {.kind = K::httpStatus, .status = 404}},
      {"gzip/debian.iso", {.kind = K::encoded, .detail = "gzip"}},
      {"norange/debian.iso", {.kind = K::rangeIgnored}},
      {"changes/debian.iso", {.kind = K::changed}},
      {"tohttp/debian.iso", {.kind = K::insecureRedirect}},
      {"loop/debian.iso", {.kind = K::tooManyRedirects}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.path);
    QFile::remove(root.filePath("got.iso"));
    const DownloadOutcome outcome = fetch(testCase.path);
    ASSERT_TRUE(std::holds_alternative<DownloadFailure>(outcome));
    EXPECT_EQ(std::get<DownloadFailure>(outcome), testCase.failure) << toText(std::get<DownloadFailure>(outcome).kind).toStdString();
    EXPECT_FALSE(QFile::exists(root.filePath("got.iso")));
  }
  // Plain http is never asked; a certificate nobody vouches for is never passed.
  EXPECT_EQ(std::get<DownloadFailure>(download({.url = QUrl("http://127.0.0.1:1/x"), .destination = root.filePath("x")}, {}, {})).kind,
            K::notHttps);
  const DownloadOutcome untrusted = download({.url = QUrl(base + "plain/debian.iso"), .destination = root.filePath("got.iso")},
                                             [](const DownloadProgress&) {}, [] { return false; });
  ASSERT_TRUE(std::holds_alternative<DownloadFailure>(untrusted));
  EXPECT_EQ(std::get<DownloadFailure>(untrusted).kind, K::tls);
}

// A server that stops sending: each try waits for the stall's bound, then
// the download gives up, saying so.
TEST_F(DownloadTest, AStallIsTriedAgainThenGivenUp) {
  const DownloadOutcome outcome = fetch("stall/debian.iso", std::chrono::milliseconds(500));
  ASSERT_TRUE(std::holds_alternative<DownloadFailure>(outcome));
  EXPECT_EQ(std::get<DownloadFailure>(outcome).kind, DownloadFailure::Kind::stalled);
  EXPECT_EQ(requests().size(), 4);  // the first try and three more
}

// A file read while it downloads (the inspection's and the stick writer's
// way in): the content is the whole file's, decompressed where it is
// compressed, even across a resumed connection; a download that breaks
// ends the read with its reason instead of a short image.
TEST_F(DownloadTest, AFileIsReadAsItArrives) {
  QFile::copy(QUORVEL_TEST_IMAGES "/disk-gpt.img.xz", root.filePath("files/disk.img.xz"));
  const QByteArray disk = fileBytes(QUORVEL_TEST_IMAGES "/disk-gpt.img");
  ASSERT_FALSE(disk.isEmpty());
  const struct {
    const char* path;
    const QByteArray& content;
    std::optional<DownloadFailure::Kind> failure;
  } cases[] = {
      {"plain/debian.iso", image, std::nullopt},
      {"cut/debian.iso", image, std::nullopt},
      {"cut/disk.img.xz", disk, std::nullopt},
      {"changes/debian.iso", image, DownloadFailure::Kind::changed},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.path);
    const QString destination = root.filePath(QFileInfo(testCase.path).fileName());
    QFile::remove(destination);
    DownloadRequest request{.url = QUrl(base + testCase.path),
                            .destination = destination,
                            .retries = 3,
                            .extraCertificates = {root.filePath("ca.pem")},
                            .refusePages = true,
                            .arrival = Arrival::begin(destination + ".part")};
    QByteArray read;
    std::optional<ImageFailure> failure;
    std::thread reader([&] {
      OpenedImage opened = openImage(destination + ".part");
      if (const auto* refused = std::get_if<ImageFailure>(&opened)) return void(failure = *refused);
      ImageStream& stream = *std::get<std::unique_ptr<ImageStream>>(opened);
      QByteArray block(256 * 1024, Qt::Uninitialized);
      for (qint64 got; (got = stream.read(block.data(), block.size())) != 0;) {
        if (got < 0) return void(failure = stream.failure());
        read.append(block.constData(), got);
      }
    });
    const DownloadOutcome outcome = download(request, [](const DownloadProgress&) {}, [] { return false; });
    reader.join();
    if (testCase.failure) {
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->kind, ImageFailure::Kind::notDownloaded);
      ASSERT_TRUE(failure->download);
      EXPECT_EQ(failure->download->kind, *testCase.failure);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<DownloadDone>(outcome));
    EXPECT_FALSE(failure) << toText(failure->kind).toStdString();
    EXPECT_TRUE(read == testCase.content) << read.size() << " of " << testCase.content.size();
  }
}

// Mirrors: a failure moves to the next address of the same file; another
// server's bytes follow the first's only where a signed digest will judge
// them, asked by Range alone (its version tag means nothing here).
TEST_F(DownloadTest, AFailingServerGivesWayToTheNextMirror) {
  const auto fetchFrom = [&](const QString& path, const QStringList& mirrors, bool pinned) {
    QFile::remove(root.filePath("got.iso"));
    QFile::remove(root.filePath("got.iso.part"));
    DownloadRequest request{.url = QUrl(base + path),
                            .destination = root.filePath("got.iso"),
                            .retries = 1,
                            .extraCertificates = {root.filePath("ca.pem")},
                            .digestPinned = pinned};
    for (const QString& mirror : mirrors) request.mirrors << QUrl(base + mirror);
    return download(request, [](const DownloadProgress&) {}, [] { return false; });
  };
  // Missing at the first: the second serves it from the start.
  const DownloadOutcome moved = fetchFrom("missing/debian.iso", {"missing/other.iso", "plain/debian.iso"}, false);
  ASSERT_TRUE(std::holds_alternative<DownloadDone>(moved));
  EXPECT_EQ(std::get<DownloadDone>(moved).servedBy, QUrl(base + "plain/debian.iso"));
  EXPECT_TRUE(fileBytes(root.filePath("got.iso")) == image);
  // Broken off at 30 % and not resumable there: pinned, the next goes on from there.
  const DownloadOutcome resumed = fetchFrom("norange/debian.iso", {"plain/debian.iso"}, true);
  ASSERT_TRUE(std::holds_alternative<DownloadDone>(resumed));
  EXPECT_TRUE(fileBytes(root.filePath("got.iso")) == image);
  EXPECT_EQ(requests().last(), QString("/plain/debian.iso Range=bytes=%1- If-Range=-").arg(image.size() * 30 / 100));
  // Not pinned, nothing says the next server's rest belongs to these bytes.
  // (A query of its own: the server cuts a path's first answer only.)
  const DownloadOutcome refused = fetchFrom("norange/debian.iso?again", {"plain/debian.iso"}, false);
  ASSERT_TRUE(std::holds_alternative<DownloadFailure>(refused));
  EXPECT_EQ(std::get<DownloadFailure>(refused).kind, DownloadFailure::Kind::rangeIgnored);
  EXPECT_FALSE(requests().last().startsWith("/plain/"));
}
