// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>

namespace quorvel::app {

namespace {

// A token line can't be taken for a file: encoded URLs never hold a blank.
const QByteArray tokenPrefix = "activation-token ";

bool answers(const QString& name) {
  QLocalSocket probe;
  probe.connectToServer(name);
  const bool connected = probe.waitForConnected(500);
  probe.abort();
  return connected;
}

}  // namespace

QString instanceName() {
  // Qt makes sure the folder is the user's own and private (0700), creating
  // one when $XDG_RUNTIME_DIR is unset.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY", qEnvironmentVariable("DISPLAY"));
  display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
  return folder + QStringLiteral("/org.quorvel.Quorvel") + (display.isEmpty() ? QString() : u'-' + display) +
         QStringLiteral(".socket");
}

QString launchActivationToken() {
  return qEnvironmentVariable("XDG_ACTIVATION_TOKEN", qEnvironmentVariable("DESKTOP_STARTUP_ID"));
}

SingleInstance::SingleInstance(const QString& name) : name_(name) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOver(const QList<QUrl>& urls, const QString& activationToken) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(1000)) return false;
  QByteArray message;
  const QByteArray token = activationToken.toUtf8().replace('\n', ' ');
  if (!token.isEmpty()) message += tokenPrefix + token + '\n';
  for (const QUrl& url : urls) message += url.toEncoded() + '\n';
  message += '\n';  // an empty line ends the message
  socket.write(message);
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(2000);
  return true;
}

bool SingleInstance::listen(std::function<void(const HandedOver&)> onOpen) {
  // Asked first: with access options Qt binds elsewhere and renames the
  // socket into place, which would silently replace a live one. Only a
  // socket nobody answers on is one left by an instance that crashed.
  if (answers(name_)) return false;
  QLocalServer::removeServer(name_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_)) return false;
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, onOpen] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, onOpen] {
        *buffer += socket->readAll();
        if (!buffer->endsWith("\n\n") && *buffer != "\n") return;
        HandedOver handed;
        for (const QByteArray& line : buffer->split('\n')) {
          if (line.startsWith(tokenPrefix)) handed.activationToken = QString::fromUtf8(line.mid(tokenPrefix.size()));
          else if (!line.isEmpty()) handed.urls.append(QUrl::fromEncoded(line));
        }
        buffer->clear();
        onOpen(handed);
        socket->disconnectFromServer();
      });
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  return true;
}

}  // namespace quorvel::app
