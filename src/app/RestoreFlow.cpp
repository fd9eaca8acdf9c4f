// SPDX-License-Identifier: GPL-3.0-or-later
// Making a written stick a normal USB stick again, from the window.
#include "app/MainWindow.h"
#include "app/WriteFlow.h"
#include "app/JobSession.h"
#include "core/words/ByteCount.h"
#include "core/words/Localization.h"
#include "core/jobs/StickRestorer.h"

#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace quorvel::app {

Confirmation restoreConfirmationFor(const UsbDisk& disk) {
  Confirmation confirmation;
  confirmation.message = fill(L("Erase “%@” (%@) and make it a normal USB stick?"), {disk.name, formatBytes(disk.size)});
  const QString fileSystem = StickRestorer::fileSystemFor(disk) == QStringLiteral("FAT32") ? QStringLiteral("FAT32")
                                                                                           : QStringLiteral("exFAT");
  QString text = fill(L("Everything on it will be deleted. It will hold one empty %@ volume named “%@”, over its whole size. "
                        "This can't be undone."),
                      // The name is one label: kept on one line.
                      {fileSystem, StickRestorer::volumeName().replace(u' ', QChar(0x00A0))});
  if (!disk.volumes.isEmpty()) text += QStringLiteral("\n\n") + L("On it now:") + u' ' + disk.volumes.join(QStringLiteral(", "));
  if (disk.isBig())
    text += QStringLiteral("\n\n\u26A0\uFE0F ") + L("This is a big drive, not a normal USB stick. Make sure it's the right one.");
  confirmation.informative = text;
  return confirmation;
}

void MainWindow::restorePressed() {
  const std::optional<UsbDisk> disk = selectedDisk();
  if (!disk || isBusy()) return;
  askToErase(restoreConfirmationFor(*disk), L("Erase and Restore"), [window = QPointer<MainWindow>(this), disk = *disk] {
    if (window) window->startRestoring(disk);
  });
}

void MainWindow::startRestoring(const UsbDisk& disk) {
  startJob(std::make_shared<StickRestorer>(), QUrl(), disk);
}

}  // namespace quorvel::app
