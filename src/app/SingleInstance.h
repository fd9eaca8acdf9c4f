#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QLocalServer;

namespace quorvel::app {

// One Quorvel per user: a second launch hands its files to the running one
// over a local socket and ends.
class SingleInstance {
public:
  explicit SingleInstance(const QString& name);
  ~SingleInstance();

  // True when another instance took `urls` (this one should then exit).
  bool handOver(const QList<QUrl>& urls);
  // Becomes the running instance; later launches' files go to `onOpen`.
  bool listen(std::function<void(const QList<QUrl>&)> onOpen);

private:
  QString name_;
  std::unique_ptr<QLocalServer> server_;
};

// The per-user name of the running instance's socket.
QString instanceName();

}  // namespace quorvel::app
