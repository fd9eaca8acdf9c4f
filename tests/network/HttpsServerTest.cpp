// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' loopback HTTPS server: its folder index pages, HEAD, and the
// faults the download and write tests order from it.
#include "core/downloads/IndexPage.h"
#include "network/Download.h"

#include "HttpsServer.h"
#include "RecordingScript.h"
#include "TestFiles.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 KiB = 1024;

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One request's answer as it came.
struct Answer {
  int status = 0;
  QList<QByteArray> headers;  // "Name: value", less the date
  QByteArray body;
};

class HttpsServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.listening());
    file = randomBytes(300 * KiB + 5, 7);
    putFile(QDir(server.files()).filePath("release/disk.iso"), file);
    putFile(QDir(server.files()).filePath("release/a b:c.txt"), "text");
    putFile(QDir(server.files()).filePath("release/older/x.iso"), "x");
  }

  // A request asked by hand (no redirect followed), as a client sends it.
  Answer ask(const QByteArray& method, const QString& path) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(server.base() + path));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(server.caCertificate()));
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept-Encoding", "identity");
    std::unique_ptr<QNetworkReply> reply(method == "HEAD" ? manager.head(request) : manager.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), {}, reply->readAll()};
    for (const auto& [name, value] : reply->rawHeaderPairs())
      if (name != "Date") answer.headers << name + ": " + value;
    return answer;
  }

  DownloadOutcome fetch(const QString& path, const std::function<void(const DownloadProgress&)>& progress = {}) {
    QFile::remove(got);
    return download({.url = QUrl(server.base() + path), .destination = got, .extraCertificates = {server.caCertificate()}},
                    progress ? progress : [](const DownloadProgress&) {}, [] { return false; });
  }

  QTemporaryDir root;
  HttpsServer server{root.path()};
  QTemporaryDir place;
  QString got = place.filePath("got");
  QByteArray file;
};

}  // namespace

// A folder's path gives the page Apache's autoindex writes: its files and
// folders, under the names a client asks for them by.
TEST_F(HttpsServerTest, FoldersGiveIndexPagesUnlessForbidden) {
  const Answer page = ask("GET", "plain/release/");
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.headers.contains("Content-Type: text/html;charset=UTF-8"));
  EXPECT_TRUE(page.body.contains("<title>Index of /plain/release</title>")) << page.body.toStdString();
  EXPECT_TRUE(page.body.contains("<a href=\"older/\">older/</a>"));
  EXPECT_TRUE(page.body.contains("<a href=\"/plain/\">Parent Directory</a>"));
  EXPECT_EQ(filesListed(page.body), (QStringList{"a b:c.txt", "disk.iso"}));
  // Without its final slash, sent on to it first; a listed name fetches its file.
  const Answer unslashed = ask("GET", "plain/release");
  EXPECT_EQ(unslashed.status, 301);
  EXPECT_TRUE(unslashed.headers.contains("Location: /plain/release/"));
  EXPECT_EQ(ask("GET", "plain/release/./a%20b%3Ac.txt").body, "text");
  // Under noindex a folder is forbidden, its files not.
  EXPECT_EQ(ask("GET", "noindex/release/").status, 403);
  EXPECT_EQ(ask("GET", "noindex/release").status, 403);
  EXPECT_EQ(ask("GET", "noindex/release/disk.iso").body, file);
  EXPECT_EQ(ask("GET", "plain/release/missing/").status, 404);
  EXPECT_EQ(ask("GET", "plain/../../etc/hostname").status, 404);
}

// HEAD answers as GET would, less the body, and is no answer for the faults
// that change after the first one; the log names its method.
TEST_F(HttpsServerTest, HeadIsGetWithoutTheBody) {
  for (const char* path : {"plain/release/disk.iso", "long/release/disk.iso", "gzip/release/disk.iso", "plain/release/",
                           "noindex/release/", "missing/x", "html/whatever", "error500/release/disk.iso", "tohttp/release/disk.iso"}) {
    SCOPED_TRACE(path);
    const Answer head = ask("HEAD", path);
    const Answer get = ask("GET", path);
    EXPECT_EQ(head.status, get.status);
    EXPECT_EQ(head.headers, get.headers);
    EXPECT_TRUE(head.body.isEmpty());
  }
  const qsizetype before = server.requests().size();
  EXPECT_EQ(ask("HEAD", "cut/release/disk.iso").status, 200);
  ASSERT_TRUE(std::holds_alternative<DownloadDone>(fetch("cut/release/disk.iso")));
  EXPECT_EQ(bytesOf(got), file);
  const QStringList asked = server.requests().mid(before);
  EXPECT_EQ(asked, (QStringList{"HEAD /cut/release/disk.iso Range=- If-Range=-", "/cut/release/disk.iso Range=- If-Range=-",
                                QString("/cut/release/disk.iso Range=bytes=%1- If-Range=\"v1\"").arg(file.size() * 30 / 100)}));
}

// cut99 cuts the first answer just short of the end; html answers anything
// with a page; error500 answers files with 500 and folders with their index.
TEST_F(HttpsServerTest, FaultsOnOrder) {
  const qsizetype before = server.requests().size();
  ASSERT_TRUE(std::holds_alternative<DownloadDone>(fetch("cut99/release/disk.iso")));
  EXPECT_EQ(bytesOf(got), file);
  EXPECT_EQ(server.requests().mid(before).last(),
            QString("/cut99/release/disk.iso Range=bytes=%1- If-Range=\"v1\"").arg(file.size() * 99 / 100));

  for (const char* path : {"html/release/disk.iso", "html/nothing/here", "html/"}) {
    SCOPED_TRACE(path);
    const Answer page = ask("GET", path);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.headers.contains("Content-Type: text/html; charset=iso-8859-1"));
    EXPECT_TRUE(page.body.startsWith("<!DOCTYPE HTML")) << page.body.toStdString();
    const DownloadOutcome outcome = fetch(path);
    ASSERT_TRUE(std::holds_alternative<DownloadDone>(outcome));
    EXPECT_EQ(bytesOf(got), page.body);
  }

  EXPECT_EQ(ask("GET", "error500/release/disk.iso").status, 500);
  EXPECT_EQ(ask("GET", "error404/release/disk.iso").status, 404);
  EXPECT_EQ(filesListed(ask("GET", "error500/release/").body), (QStringList{"a b:c.txt", "disk.iso"}));
}

// slow sends the file whole, at the rate the server was given: a client
// stopping as the first bytes come has far from all of it.
TEST_F(HttpsServerTest, SlowSendsAtTheRateGiven) {
  QTemporaryDir slowRoot;
  const HttpsServer slow(slowRoot.path(), 1'000'000);
  ASSERT_TRUE(slow.listening());
  putFile(QDir(slow.files()).filePath("disk.iso"), file);
  const QByteArray big = randomBytes(4 * 1024 * KiB, 8);
  putFile(QDir(slow.files()).filePath("big.iso"), big);
  const auto fetchSlowly = [&](const QString& name, const std::function<bool()>& stop) {
    return download({.url = QUrl(slow.base() + "slow/" + name), .destination = got, .extraCertificates = {slow.caCertificate()}},
                    [](const DownloadProgress&) {}, stop);
  };
  ASSERT_TRUE(std::holds_alternative<DownloadDone>(fetchSlowly("disk.iso", [] { return false; })));
  EXPECT_EQ(bytesOf(got), file);

  QFile::remove(got);
  const DownloadOutcome stopped = fetchSlowly("big.iso", [&] { return QFileInfo(got + ".part").size() > 0; });
  ASSERT_TRUE(std::holds_alternative<DownloadFailure>(stopped));
  EXPECT_EQ(std::get<DownloadFailure>(stopped).kind, DownloadFailure::Kind::stopped);
  // Four seconds' worth at the rate given; at the default rate all of it by now.
  EXPECT_LT(QFileInfo(got + ".part").size(), big.size() / 2);
}
