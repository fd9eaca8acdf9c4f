// The longest main-thread stall while the window lists disks every 2.5 s
// with a disk tool that takes a second per run (offscreen platform); with
// "write", while it shows a write whose progress events come every 2 ms
// (sixty times the writers' own rate), then its outcome.
//   window_stall_bench [SECONDS] [write]   (default 60; goal: under 50 ms)
#include "app/MainWindow.h"
#include "platform/Locations.h"
#include "platform/Queues.h"

#include "FakeDiskTool.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace quorvel;

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;

  fakes::RecordingScript slowTool("diskutil", R"SCRIPT(sleep 1
if [[ "$*" == "list -plist external physical" ]]; then
  printf '<plist><dict><key>AllDisksAndPartitions</key><array><dict><key>DeviceIdentifier</key><string>disk4</string></dict></array></dict></plist>'
elif [[ "$*" == "info -plist disk4" ]]; then
  printf '<plist><dict><key>Internal</key><false/><key>WholeDisk</key><true/><key>TotalSize</key><integer>16000000000</integer><key>MediaName</key><string>Stick</string></dict></plist>'
else
  exit 1
fi
)SCRIPT");
  auto locations = platform::productionLocations();
  locations.diskTool = slowTool.path();
  platform::installLocations(locations);

  app::MainWindow window;
  window.show();
  const bool writing = argc > 2 && QByteArray(argv[2]) == "write";
  std::atomic<bool> done = false;
  std::thread events;
  if (writing) {
    window.beginWrite(nullptr);
    events = std::thread([&] {
      const qint64 total = 6'200'000'000;
      QElapsedTimer elapsed;
      elapsed.start();
      for (qint64 step = 0; !done; ++step) {
        const auto event = WriterEvent::progress(step % 2 ? "write" : "verify", std::min(step * 4'194'304, total), total);
        const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
        platform::runOnMain([&window, event, seconds] { window.showWriterEvent(event, seconds); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      platform::runOnMain([&window] { window.showWriterEvent(WriterEvent::finished(), 1); });
    });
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
  if (events.joinable()) events.join();
  const qint64 stall = longestGap / 1'000'000 - 5;
  std::printf("%d s, %lld probe ticks, %lld disk tool runs, menu: %s\n", seconds, ticks,
              static_cast<long long>(slowTool.calls().size()), qPrintable(window.views().diskPopup->currentText()));
  std::printf("longest main-thread stall: %lld ms beyond the 5 ms probe interval (goal < 50 ms)\n", stall);
  return 0;
}
