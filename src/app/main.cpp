// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "core/images/AttachedImage.h"
#include "core/words/Localization.h"
#include "core/system/Log.h"
#include "platform/DesktopSession.h"
#include "platform/Locations.h"
#include "platform/Queues.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLocale>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// SIGTERM (a logout), SIGINT and SIGHUP end the event loop like a quit, so
// the way out below runs; the handler only writes one byte to a socket.
int signalSocket[2] = {-1, -1};

void quitOnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
}

// Caught from the very start; a signal before the event loop runs waits in
// the socket and ends the loop as soon as it starts.
void catchQuitSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0) return;
  struct sigaction action {};
  action.sa_handler = quitOnSignal;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void quitOnSignals(QApplication& application) {
  if (signalSocket[1] < 0) return;
  auto* notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, &application);
  QObject::connect(notifier, &QSocketNotifier::activated, &application, [] { QCoreApplication::quit(); });
}

}  // namespace

int main(int argc, char* argv[]) {
  catchQuitSignals();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  QApplication::setDesktopFileName(QStringLiteral("org.quorvel.Quorvel"));
  // The installed theme's icon; before installing, the staged bitmap.
  QApplication::setWindowIcon(QIcon::fromTheme(
      QStringLiteral("org.quorvel.Quorvel"),
      QIcon(platform::locations().bundle + QStringLiteral("/share/icons/hicolor/256x256/apps/org.quorvel.Quorvel.png"))));
  // Closing the window quits through the delegate, which may refuse.
  QApplication::setQuitOnLastWindowClosed(false);
  installTranslation(QLocale(preferredLocalization()));

  // Files from the desktop entry (%U); macOS sends open events instead.
  QList<QUrl> urls;
  for (const QString& argument : QApplication::arguments().mid(1))
    urls.append(QUrl::fromUserInput(argument, QDir::currentPath(), QUrl::AssumeLocalFile));

  app::SingleInstance instance(app::instanceName());
  if (instance.handOver(urls, app::launchActivationToken())) return 0;

  platform::setDesktopDiagnostics([](const QString& what) { log(QStringLiteral("desktop: ") + what); });
  // What a killed run left attached or in the temporary folder.
  platform::runInBackground(platform::Priority::utility, [] { AttachedImage::sweepLeftovers(); });
  app::AppDelegate delegate;
  if (!instance.listen([&delegate](const app::HandedOver& handed) {
        delegate.openFromLaterLaunch(handed.urls, handed.activationToken);
      }))
    qWarning("Quorvel: can't listen on %s; a later launch opens a window of its own", qPrintable(app::instanceName()));
  delegate.openURLs(urls);
  QObject::connect(&application, &QGuiApplication::commitDataRequest, [&delegate](QSessionManager& session) {
    if (!delegate.applicationShouldTerminate()) session.cancel();
  });
  QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
  quitOnSignals(application);
  const int status = application.exec();
  // A listing or an inspection may still run: let it end while everything it
  // uses is still there, then detach whatever image is still attached. A job
  // that doesn't end (a disk tool stuck on a dying disk) is left behind: the
  // process ends without running the destructors it would meet.
  const bool jobsEnded = platform::waitForBackgroundJobs(std::chrono::seconds(5));
  AttachedImage::detachAllBeforeExit(jobsEnded ? 0 : 2000);
  if (!jobsEnded) std::_Exit(status);
  return status;
}
