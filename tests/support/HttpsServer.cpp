// SPDX-License-Identifier: GPL-3.0-or-later
#include "HttpsServer.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace quorvel::fakes {

// Runs a Python HTTPS server as a child process and learns about it through files under `root`.
// The constructor makes the served folder, starts the script and waits for its port file, from
// which base_ is built. The request log is read afresh at each call, and the destructor terminates
// the child.
HttpsServer::HttpsServer(const QString& root, std::optional<qint64> rate) : root_(root) {
  QDir().mkpath(files());
  QStringList arguments{QStringLiteral(QUORVEL_FIXTURES_DIR "/../helpers/https-server.py"), root};
  if (rate) arguments << QString::number(*rate);
  process_ = platform::ChildProcess::start(QStringLiteral("/usr/bin/python3"), arguments);
  // It makes its certificates first: a moment, on a busy machine a few.
  const QString port = QDir(root).filePath(QStringLiteral("port"));
  // At most 400 waits of 50 ms, 20 seconds; without a process there is no wait at all.
  for (int waited = 0; process_ && waited < 400 && !QFile::exists(port); ++waited) QThread::msleep(50);
  QFile file(port);
  // Without a port file base_ stays empty, and so listening() is false.
  if (file.open(QIODevice::ReadOnly)) base_ = QStringLiteral("https://127.0.0.1:") + QString::fromLatin1(file.readAll()) + u'/';
}

HttpsServer::~HttpsServer() {
  if (process_) process_->terminate();
}

QString HttpsServer::files() const { return QDir(root_).filePath(QStringLiteral("files")); }

QString HttpsServer::caCertificate() const { return QDir(root_).filePath(QStringLiteral("ca.pem")); }

QStringList HttpsServer::requests() const {
  QFile log(QDir(root_).filePath(QStringLiteral("requests.log")));
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

}  // namespace quorvel::fakes
