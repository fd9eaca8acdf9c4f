// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quorvel::fakes {

// The tests' loopback HTTPS server (tests/helpers/https-server.py, whose
// paths' first folder says how it misbehaves) serving `root`/files, trusted
// through its own CA; ended with the object.
class HttpsServer {
public:
  // `rate`: bytes a second for its /slow/ paths.
  explicit HttpsServer(const QString& root, std::optional<qint64> rate = std::nullopt);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  bool listening() const { return !base_.isEmpty(); }
  QString base() const { return base_; }  // "https://127.0.0.1:PORT/"
  QString files() const;                  // the folder it serves
  QString caCertificate() const;          // the PEM file a client is to trust
  // Its log of the requests so far, a line each ("/plain/F Range=- If-Range=-").
  QStringList requests() const;

private:
  QString root_;
  QString base_;
  std::shared_ptr<platform::ChildProcess> process_;
};

}  // namespace quorvel::fakes
