#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace quorvel::app {

QString instanceName() { return QStringLiteral("quorvel-%1").arg(getuid()); }

SingleInstance::SingleInstance(const QString& name) : name_(name) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOver(const QList<QUrl>& urls) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(1000)) return false;
  QByteArray message;
  for (const QUrl& url : urls) message += url.toEncoded() + '\n';
  message += '\n';  // an empty line ends the message
  socket.write(message);
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(2000);
  return true;
}

bool SingleInstance::listen(std::function<void(const QList<QUrl>&)> onOpen) {
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_)) {
    // A socket left by an instance that crashed.
    QLocalServer::removeServer(name_);
    if (!server_->listen(name_)) return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, onOpen] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, onOpen] {
        *buffer += socket->readAll();
        if (!buffer->endsWith("\n\n") && *buffer != "\n") return;
        QList<QUrl> urls;
        for (const QByteArray& line : buffer->split('\n')) {
          if (!line.isEmpty()) urls.append(QUrl::fromEncoded(line));
        }
        buffer->clear();
        onOpen(urls);
        socket->disconnectFromServer();
      });
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  return true;
}

}  // namespace quorvel::app
