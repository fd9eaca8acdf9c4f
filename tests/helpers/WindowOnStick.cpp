// SPDX-License-Identifier: GPL-3.0-or-later
// window_on_stick FILE (as root): the window, with FILE attached as a loop
// device that the tests' stick tools present as the one USB stick, so a
// write can be tried without a stick. Built for the tests only.
#include "LoopStick.h"
#include "app/MainWindow.h"
#include "core/words/Localization.h"

#include <QApplication>
#include <QLocale>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

// Ctrl+C or a kill ends the window the usual way, so the loop device goes too.
int signalPipe[2] = {-1, -1};
void quitOnSignal(int) { (void)::write(signalPipe[1], "q", 1); }

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  if (argc != 2) {
    std::fputs("usage: window_on_stick FILE\n", stderr);
    return 2;
  }
  quorvel::installTranslation(QLocale::system());
  const quorvel::fakes::LoopStick stick(QString::fromLocal8Bit(argv[1]));
  if (!stick.isValid()) {
    std::fputs("window_on_stick: no loop device over that file (run as root)\n", stderr);
    return 1;
  }
  if (::pipe(signalPipe) != 0) return 1;
  QSocketNotifier quit(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&quit, &QSocketNotifier::activated, &application, &QApplication::quit);
  std::signal(SIGINT, quitOnSignal);
  std::signal(SIGTERM, quitOnSignal);
  quorvel::app::MainWindow window;
  window.show();
  return application.exec();
}
