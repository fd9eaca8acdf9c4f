// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

class QLocalServer;
class QMenuBar;

namespace quorvel::app {

class MainWindow;

// The application's delegate: creates the window when launching is done,
// passes it the image files the system asks to open, and refuses to quit
// while a stick is being written.
class AppDelegate : public QObject {
public:
  AppDelegate();
  ~AppDelegate() override;

  void applicationDidFinishLaunching();
  // The system's request to open files (the first one counts).
  void openURLs(const QList<QUrl>& urls);
  // A later launch: its files, then the window raised and activated with the
  // launcher's token (without one, a desktop may only mark it as wanting attention).
  void openFromLaterLaunch(const QList<QUrl>& urls, const QString& activationToken);
  // Whether quitting may go ahead now; shows the refusal when it may not.
  bool applicationShouldTerminate();

  MainWindow* mainWindow() const { return main.get(); }
  std::optional<QUrl> pendingImage() const { return pending; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildMenus();

  std::unique_ptr<MainWindow> main;
  std::optional<QUrl> pending;  // opened before the window was ready
};

}  // namespace quorvel::app
