// SPDX-License-Identifier: GPL-3.0-or-later
// Testing a stick for fake capacity and lost data, from the window: for any
// listed stick, and offered after a write the stick itself failed.
#include "app/MainWindow.h"
#include "app/WriteFlow.h"
#include "core/ByteCount.h"
#include "core/Localization.h"
#include "core/StickTester.h"
#include "platform/Authorization.h"

#include <QPointer>

namespace quorvel::app {

Confirmation testConfirmationFor(const UsbDisk& disk, bool afterFailedWrite) {
  Confirmation confirmation;
  confirmation.message = fill(L("Test “%@” (%@)?"), {disk.name, formatBytes(disk.size)});
  confirmation.informative =
      afterFailedWrite
          ? L("The test writes over parts of the stick, which holds no good copy of the ISO now anyway. It takes about a minute.")
          : L("The test writes over parts of the stick: what's on it now will be lost. It takes about a minute.");
  if (!afterFailedWrite && !disk.volumes.isEmpty())
    confirmation.informative += QStringLiteral("\n\n") + L("On it now:") + u' ' + disk.volumes.join(QStringLiteral(", "));
  return confirmation;
}

void MainWindow::testPressed() {
  const bool afterFailedWrite = suspect.has_value();
  const std::optional<UsbDisk> disk = afterFailedWrite ? suspect : selectedDisk();
  if (!disk || isWriting()) return;
  askToErase(testConfirmationFor(*disk, afterFailedWrite), L("Erase and Test"),
             [window = QPointer<MainWindow>(this), disk = *disk] {
               if (window) window->startTesting(disk);
             });
}

void MainWindow::startTesting(const UsbDisk& disk) {
  // Started on the stick a write blamed: where the write failed is probed hard.
  testFollowsWrite = suspect && suspect->id == disk.id;
  const std::optional<StickRegion> region = testFollowsWrite ? suspectRegion : std::nullopt;
  startJob(Job::test, std::make_shared<StickTester>(region), QUrl(), disk,
           platform::consentAsksPassword() ? L("Waiting for your Mac password…") : L("Preparing the USB stick…"));
}

}  // namespace quorvel::app
