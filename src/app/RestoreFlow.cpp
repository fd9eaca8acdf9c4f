// SPDX-License-Identifier: GPL-3.0-or-later
// Making a written stick a normal USB stick again, from the window.
#include "app/MainWindow.h"
#include "core/words/EraseWords.h"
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

void MainWindow::restorePressed() {
  const std::optional<UsbDisk> disk = selectedDisk();
  if (!disk || isBusy()) return;
  askToErase(restoreConfirmationFor(*disk), L("Erase and Restore"), [window = QPointer<MainWindow>(this), disk = *disk] {
    if (window) window->startRestoring(disk);
  });
}

void MainWindow::startRestoring(const UsbDisk& disk) {
  startJob(std::make_shared<StickRestorer>(), disk);
}

}  // namespace quorvel::app
