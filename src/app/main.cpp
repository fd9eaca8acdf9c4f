#include "core/Disks.h"
#include "core/Localization.h"
#include "platform/Queues.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

using namespace quorvel;

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  installTranslation(QLocale());

  QWidget window;
  window.setWindowTitle(QStringLiteral("Quorvel"));
  window.setFixedSize(540, 470);
  auto* layout = new QVBoxLayout(&window);
  auto* disksLabel = new QLabel(&window);
  disksLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  layout->addWidget(disksLabel);

  // Lists the sticks off the main thread and shows their titles.
  const auto refresh = [disksLabel = QPointer<QLabel>(disksLabel)] {
    platform::runInBackground(platform::Priority::utility, [disksLabel] {
      const auto disks = Disks::list();
      platform::runOnMain([disksLabel, disks] {
        if (!disksLabel) return;
        QStringList titles;
        for (const UsbDisk& disk : disks) titles.append(disk.title());
        disksLabel->setText(titles.isEmpty() ? L("Plug in a USB stick…") : titles.join(u'\n'));
      });
    });
  };
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, refresh);
  timer.start(2500);
  refresh();

  window.show();
  return application.exec();
}
