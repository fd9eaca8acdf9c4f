// SPDX-License-Identifier: GPL-3.0-or-later
// The longest main-thread stall while the window lists disks every 2.5 s
// with a disk tool that takes a second per run (offscreen platform); with
// "write", while it shows a write whose progress events come every 2 ms
// (sixty times the writers' own rate), then its outcome; with "hash", while
// it checks a 4 GiB image against the SHA256SUMS beside it.
//   window_stall_bench [SECONDS] [write|hash]   (default 60; goal: under 50 ms)
#include "app/ElidedLabel.h"
#include "app/MainWindow.h"
#include "platform/Locations.h"
#include "platform/Queues.h"

#include "FakeDiskTool.h"
#include "SlowDiskTool.h"
#include "ScriptedWriter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace quorvel;

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;

  fakes::SlowDiskTool slowTool(1);

  app::MainWindow window;
  window.show();
  const bool writing = argc > 2 && QByteArray(argv[2]) == "write";
  std::atomic<bool> done = false;
  if (writing) {
    // A write whose events come every 2 ms, through the window's own session.
    auto writer = std::make_shared<fakes::ScriptedWriter>([&done](const StickJob::Send& send, const auto&) {
      const qint64 total = 6'200'000'000;
      for (qint64 step = 0; !done; ++step) {
        send(JobEvent::progress(step % 2 ? JobPhase::write : JobPhase::verify, std::min(step * 4'194'304, total), total));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return JobEvent::finished();
    });
    window.useWriters(fakes::eachStick([writer](const WritePlan&) { return writer; }));
    window.pickImage(QUrl::fromLocalFile(QUORVEL_TEST_IMAGES "/hybrid-shim.iso"));
  }
  // Starts the write as a user would, once the stick is listed and the image inspected.
  QTimer starter;
  QObject::connect(&starter, &QTimer::timeout, [&] {
    if (window.isBusy()) return starter.stop();
    if (auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      for (QAbstractButton* button : alert->buttons()) {
        if (alert->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
      }
    } else if (window.views().writeButton->isEnabled()) {
      QTimer::singleShot(0, window.views().writeButton, &QPushButton::click);
    }
  });
  if (writing) starter.start(100);
  // A sparse image reads as fast as the digest goes: the most progress there can be.
  QTemporaryDir folder;
  if (argc > 2 && QByteArray(argv[2]) == "hash") {
    QFile image(folder.filePath(QStringLiteral("big.iso")));
    image.open(QIODevice::WriteOnly);
    image.resize(4LL * 1024 * 1024 * 1024);
    QFile sums(folder.filePath(QStringLiteral("SHA256SUMS")));
    sums.open(QIODevice::WriteOnly);
    sums.write(QByteArray(64, 'a') + "  big.iso\n");
    window.pickImage(QUrl::fromLocalFile(image.fileName()));
  }
  QElapsedTimer clock, sinceTick;
  clock.start();
  sinceTick.start();
  qint64 longestGap = 0;
  qint64 ticks = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
    sinceTick.restart();
    ++ticks;
    if (clock.elapsed() > seconds * 1000) application.quit();
  });
  probe.start(5);
  application.exec();
  done = true;
  const qint64 stall = longestGap / 1'000'000 - 5;
  std::printf("%d s, %lld probe ticks, %lld disk tool runs, menu: %s\n", seconds, ticks,
              static_cast<long long>(slowTool.calls().size()), qPrintable(window.views().diskPopup->currentText()));
  if (!window.views().imageChecksum->fullText().isEmpty())
    std::printf("checksum line: %s\n", qPrintable(window.views().imageChecksum->fullText()));
  std::printf("longest main-thread stall: %lld ms beyond the 5 ms probe interval (goal < 50 ms)\n", stall);
  return 0;
}
