// The longest main-thread stall while the window lists disks every 2.5 s
// with a disk tool that takes a second per run (offscreen platform).
//   window_stall_bench [SECONDS]   (default 60; goal: under 50 ms)
#include "app/MainWindow.h"
#include "platform/Locations.h"

#include "FakeDiskTool.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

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
  const qint64 stall = longestGap / 1'000'000 - 5;
  std::printf("%d s, %lld probe ticks, %lld disk tool runs, menu: %s\n", seconds, ticks,
              static_cast<long long>(slowTool.calls().size()), qPrintable(window.views().diskPopup->currentText()));
  std::printf("longest main-thread stall: %lld ms beyond the 5 ms probe interval (goal < 50 ms)\n", stall);
  return 0;
}
