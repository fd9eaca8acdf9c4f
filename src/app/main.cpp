#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "core/Localization.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QSessionManager>
#include <QTimer>

using namespace quorvel;

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  QApplication::setDesktopFileName(QStringLiteral("org.quorvel.Quorvel"));
  // Closing the window quits through the delegate, which may refuse.
  QApplication::setQuitOnLastWindowClosed(false);
  installTranslation(QLocale(preferredLocalization()));

  // Files from the desktop entry (%U); macOS sends open events instead.
  QList<QUrl> urls;
  for (const QString& argument : QApplication::arguments().mid(1))
    urls.append(QUrl::fromUserInput(argument, QDir::currentPath(), QUrl::AssumeLocalFile));

  app::SingleInstance instance(app::instanceName());
  if (instance.handOver(urls)) return 0;

  app::AppDelegate delegate;
  instance.listen([&delegate](const QList<QUrl>& handed) { delegate.openURLs(handed); });
  delegate.openURLs(urls);
  QObject::connect(&application, &QGuiApplication::commitDataRequest, [&delegate](QSessionManager& session) {
    if (!delegate.applicationShouldTerminate()) session.cancel();
  });
  QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
  return application.exec();
}
