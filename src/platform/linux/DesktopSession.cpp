// SPDX-License-Identifier: GPL-3.0-or-later
// The freedesktop.org services a long job talks to: logind (or the portal
// in a sandbox) to stay awake, the Unity launcher entry that KDE's task
// manager and the docks read, and the notification server.
#include "platform/DesktopSession.h"
#include "platform/Locations.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel::platform {

namespace {

std::function<void(const QString&)>& diagnostics() {
  static std::function<void(const QString&)> report;
  return report;
}

// Once per service: a desktop without it says so in the log, not every time.
void reportOnce(const QString& service, const QString& what) {
  static QSet<QString> reported;
  if (reported.contains(service)) return;
  reported.insert(service);
  if (diagnostics()) diagnostics()(service + QStringLiteral(": ") + what);
}

bool sandboxed() { return QFile::exists(QStringLiteral("/.flatpak-info")); }

// Runs `done` with the reply of `call` when it comes, on this thread's loop.
void whenAnswered(const QDBusConnection& bus, const QDBusMessage& call, std::function<void(const QDBusMessage&)> done) {
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                     done(finished->reply());
                     finished->deleteLater();
                   });
}

const QString notifications = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// Hears which notification was clicked, for the callbacks of the ones sent.
class NotificationClicks : public QObject {
  Q_OBJECT

public:
  static NotificationClicks& instance() {
    static auto* clicks = new NotificationClicks;
    return *clicks;
  }
  QHash<uint, std::function<void()>> pending;

public slots:
  void actionInvoked(uint id, const QString&) {
    const std::function<void()> clicked = pending.take(id);
    if (clicked) clicked();
  }
  void closed(uint id, uint) { pending.remove(id); }

private:
  NotificationClicks() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(notifications, notificationsPath, notifications, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(notifications, notificationsPath, notifications, QStringLiteral("NotificationClosed"), this,
                SLOT(closed(uint, uint)));
  }
};

}  // namespace

void setDesktopDiagnostics(std::function<void(const QString&)> report) { diagnostics() = std::move(report); }

struct SleepInhibitor::State {
  bool released = false;
  int descriptor = -1;          // logind's: closing it ends the inhibition
  QString portalRequest;        // the portal's: closing the request ends it

  void release() {
    released = true;
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    if (!portalRequest.isEmpty())
      QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.portal.Desktop"), portalRequest, QStringLiteral("org.freedesktop.portal.Request"),
          QStringLiteral("Close")));
    portalRequest.clear();
  }
};

SleepInhibitor::SleepInhibitor(const QString& why) : state_(std::make_shared<State>()) {
  if (sandboxed()) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    constexpr uint suspend = 4, idle = 8;
    call << QString() << uint{suspend | idle} << QVariantMap{{QStringLiteral("reason"), why}};
    whenAnswered(QDBusConnection::sessionBus(), call, [state = state_](const QDBusMessage& reply) {
      if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        reportOnce(QStringLiteral("portal Inhibit"), reply.errorMessage());
        return;
      }
      state->portalRequest = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
      if (state->released) state->release();
    });
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep:idle") << QStringLiteral("Quorvel") << why << QStringLiteral("block");
  whenAnswered(QDBusConnection::systemBus(), call, [state = state_](const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      reportOnce(QStringLiteral("logind Inhibit"), reply.errorMessage());
      return;
    }
    // The message owns its descriptor: ours is a copy, held until released.
    const auto held = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    state->descriptor = held.isValid() ? ::fcntl(held.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (state->released) state->release();
  });
}

SleepInhibitor::~SleepInhibitor() { state_->release(); }

void showLauncherProgress(std::optional<double> fraction) {
  QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/org/quorvel/Quorvel/LauncherEntry"),
                                                   QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
  update << QStringLiteral("application://org.quorvel.Quorvel.desktop")
         << QVariantMap{{QStringLiteral("progress"), fraction.value_or(0.0)},
                        {QStringLiteral("progress-visible"), fraction.has_value()}};
  if (!QDBusConnection::sessionBus().send(update)) reportOnce(QStringLiteral("launcher entry"), QStringLiteral("no session bus"));
}

namespace {

// The icon theme's, where the desktop has Quorvel's icon installed; run from
// a build tree, the staged file beside the program (as a file URI), so the
// notification isn't blank.
QString notificationIcon() {
  const QString name = QStringLiteral("org.quorvel.Quorvel");
  const QString icon = QStringLiteral("icons/hicolor/256x256/apps/org.quorvel.Quorvel.png");
  if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, icon).isEmpty()) return name;
  const QString beside = locations().bundle + QStringLiteral("/share/") + icon;
  return QFileInfo::exists(beside) ? QUrl::fromLocalFile(beside).toString() : name;
}

}  // namespace

void notify(const QString& title, const QString& body, std::function<void()> clicked) {
  NotificationClicks& clicks = NotificationClicks::instance();
  QDBusMessage call = QDBusMessage::createMethodCall(notifications, notificationsPath, notifications, QStringLiteral("Notify"));
  // A click on the notification is its "default" action.
  call << QStringLiteral("Quorvel") << uint{0} << notificationIcon() << title << body
       << QStringList{QStringLiteral("default"), title}
       << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("org.quorvel.Quorvel")}} << int{-1};
  whenAnswered(QDBusConnection::sessionBus(), call, [&clicks, clicked = std::move(clicked)](const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      reportOnce(QStringLiteral("notifications"), reply.errorMessage());
      return;
    }
    clicks.pending.insert(reply.arguments().constFirst().toUInt(), clicked);
  });
}

}  // namespace quorvel::platform

#include "DesktopSession.moc"
