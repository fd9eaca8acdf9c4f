// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

#include "app/MainWindow.h"
#include "core/words/Localization.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileOpenEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>

#include <algorithm>

namespace quorvel::app {

AppDelegate::AppDelegate() { qApp->installEventFilter(this); }

AppDelegate::~AppDelegate() {
  if (qApp) qApp->removeEventFilter(this);
}

void AppDelegate::buildMenus() {
  QMenuBar* bar = main->menuBar();
  // The application menu: untitled on macOS, where the system names it.
#if defined(Q_OS_MACOS)
  QMenu* appMenu = bar->addMenu(QString());
#else
  QMenu* appMenu = bar->addMenu(QStringLiteral("Quorvel"));
#endif
  appMenu->addAction(main->restoreAction());
  appMenu->addAction(main->testAction());
  appMenu->addSeparator();
  appMenu->addAction(main->downloadsAction());
  appMenu->addSeparator();
  QAction* close = appMenu->addAction(L("Close Window"));
  close->setShortcut(QKeySequence::Close);
  connect(close, &QAction::triggered, main.get(), &QWidget::close);
  QAction* quit = appMenu->addAction(L("Quit Quorvel"));
  quit->setShortcut(QKeySequence::Quit);
  quit->setMenuRole(QAction::QuitRole);
  connect(quit, &QAction::triggered, this, [this] {
    if (applicationShouldTerminate()) qApp->quit();
  });
  QMenu* file = bar->addMenu(L("File"));
  file->addAction(main->osAction());
  QMenu* edit = bar->addMenu(L("Edit"));
  QAction* copy = edit->addAction(L("Copy"));
  copy->setShortcut(QKeySequence::Copy);
  // Copy goes to whichever focused view can copy.
  connect(copy, &QAction::triggered, this, [] {
    if (QWidget* focus = QApplication::focusWidget())
      QMetaObject::invokeMethod(focus, "copy", Qt::DirectConnection);
  });
  // A checksum copied from a web page, compared with the image; or an
  // image's web address, downloaded as it is written.
  QAction* paste = edit->addAction(L("Paste"));
  paste->setShortcut(QKeySequence::Paste);
  connect(paste, &QAction::triggered, this, [this] {
    if (!main) return;
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    const QUrl address(text, QUrl::StrictMode);
    if (!text.contains(u' ') && (address.scheme() == QStringLiteral("https") || address.scheme() == QStringLiteral("http")) &&
        !address.host().isEmpty())
      main->pickImage(address);
    else main->pasteChecksum(text);
  });
  edit->addSeparator();
  edit->addAction(main->preferencesAction());
}

void AppDelegate::applicationDidFinishLaunching() {
  main = std::make_unique<MainWindow>();
  buildMenus();
  main->installEventFilter(this);
  main->show();
  if (pending) {
    main->pickImage(*pending);
    pending.reset();
  }
  main->raise();
  main->activateWindow();
}

void AppDelegate::openURLs(const QList<QUrl>& urls) {
  // The first file with a path; the writers can't read anything else. A web
  // address alone is taken too, to say so rather than do nothing.
  const auto local = std::find_if(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
  if (urls.isEmpty()) return;
  const QUrl picked = local != urls.end() ? *local : urls.first();
  if (main)
    main->pickImage(picked);
  else
    pending = picked;
}

void AppDelegate::openFromLaterLaunch(const QList<QUrl>& urls, const QString& activationToken) {
  openURLs(urls);
  if (!main) return;
  // The platform plugins take the token from the environment when the window
  // asks to be activated (Wayland's xdg-activation, X11's startup notification).
  if (!activationToken.isEmpty()) {
    const bool wayland = QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
    qputenv(wayland ? "XDG_ACTIVATION_TOKEN" : "DESKTOP_STARTUP_ID", activationToken.toUtf8());
  }
  if (main->isMinimized()) main->showNormal();
  else main->show();
  main->raise();
  main->activateWindow();
}

bool AppDelegate::applicationShouldTerminate() {
  if (!main || !main->isBusy()) return true;
  QMessageBox alert(main.get());
  alert.setText(L("Quorvel is still writing"));
  alert.setInformativeText(L("Wait until it's done, or press Stop first."));
  alert.exec();
  return false;
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FileOpen && watched == qApp) {
    openURLs({static_cast<QFileOpenEvent*>(event)->url()});
    return true;
  }
  // The platform asking the application to quit (the Dock, a logout).
  if (event->type() == QEvent::Quit && watched == qApp && !applicationShouldTerminate()) {
    event->ignore();
    return true;
  }
  // Closing the window quits, so it asks the same question as quitting.
  if (event->type() == QEvent::Close && main && watched == main.get()) {
    if (!applicationShouldTerminate()) {
      event->ignore();
      return true;
    }
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quorvel::app
