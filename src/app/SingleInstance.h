// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QLocalServer;

namespace quorvel::app {

// What a second launch hands over: its files, and the desktop's token that
// lets the running window come to the front (empty when there is none).
struct HandedOver {
  QList<QUrl> urls;
  QString activationToken;

  friend bool operator==(const HandedOver&, const HandedOver&) = default;
};

// One Quorvel per user and graphical session: a second launch hands its
// files to the running one over a local socket and ends.
class SingleInstance {
public:
  // `name`: the socket's full path (see instanceName).
  explicit SingleInstance(const QString& name);
  ~SingleInstance();

  // True when another instance took `urls` (this one should then exit).
  bool handOver(const QList<QUrl>& urls, const QString& activationToken = {});
  // Becomes the running instance; later launches go to `onOpen`, files or
  // not. False when another instance answers on the name, or it can't be had.
  bool listen(std::function<void(const HandedOver&)> onOpen);

private:
  QString name_;
  std::unique_ptr<QLocalServer> server_;
};

// The socket's path: in the user's runtime folder ($XDG_RUNTIME_DIR, which
// only the user may enter), one per display, so two sessions of the same
// user each keep their own window.
QString instanceName();

// The token a launcher passed to this process for raising a window
// (XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on X11).
QString launchActivationToken();

}  // namespace quorvel::app
