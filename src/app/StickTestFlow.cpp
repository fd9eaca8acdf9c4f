// SPDX-License-Identifier: GPL-3.0-or-later
// Testing a stick for fake capacity and lost data, from the window: for any
// listed stick, and offered after a write the stick itself failed.
#include "app/MainWindow.h"
#include "app/WriteFlow.h"
#include "core/words/ByteCount.h"
#include "core/words/Localization.h"
#include "core/jobs/StickTester.h"
#include "platform/Authorization.h"

#include <QPointer>

namespace quorvel::app {

Confirmation testConfirmationFor(const UsbDisk& disk, bool afterFailedWrite, std::optional<qint64> speed) {
  Confirmation confirmation;
  confirmation.message = fill(L("Test “%@” (%@)?"), {disk.name, formatBytes(disk.size)});
  confirmation.informative =
      afterFailedWrite ? L("The test writes over parts of the stick, which holds no good copy of the image now anyway.")
                       : L("The test writes over parts of the stick: what's on it now will be lost.");
  // At the speed a job saw on this stick, else a USB 2 stick's: the quick
  // test writes its band and reads a part of it; the full test writes and
  // reads the whole stick.
  const qint64 rate = std::max<qint64>(speed.value_or(15'000'000), 100'000);
  const qint64 quickSeconds = std::min(StickTester::flushBytes, disk.size / 2) / rate + 10;
  const qint64 fullMinutes = std::max<qint64>(1, 2 * disk.size / rate / 60);
  confirmation.informative += QStringLiteral(" ") +
                              fill(L("The quick test takes about %d seconds; testing every block takes about %d minutes."),
                                   {QString::number(quickSeconds), QString::number(fullMinutes)});
  if (!afterFailedWrite && !disk.volumes.isEmpty())
    confirmation.informative += QStringLiteral("\n\n") + L("On it now:") + u' ' + disk.volumes.join(QStringLiteral(", "));
  confirmation.informative += QStringLiteral("\n\n") + L("A stick that passes is left empty, as Restore leaves it.");
  return confirmation;
}

void MainWindow::testPressed() {
  const bool afterFailedWrite = run->suspect().has_value();
  const std::optional<UsbDisk> disk = afterFailedWrite ? run->suspect() : selectedDisk();
  if (!disk || isBusy()) return;
  const auto start = [window = QPointer<MainWindow>(this), disk = *disk](StickTester::Kind kind) {
    if (window) window->startTesting(disk, kind);
  };
  askToErase(testConfirmationFor(*disk, afterFailedWrite, run->speedOf(disk->id)),
             L("Erase and Test"),
             [start] { start(StickTester::Kind::quick); },
             EraseChoice{L("Test Every Block"), [start] { start(StickTester::Kind::full); }});
}

void MainWindow::startTesting(const UsbDisk& disk, StickTester::Kind kind) {
  // Started on the stick a write blamed: where the write failed is probed hard.
  const std::optional<StickRegion> region =
      run->suspect() && run->suspect()->id == disk.id ? run->suspectRegion() : std::nullopt;
  startJob(std::make_shared<StickTester>(region, kind), QUrl(), disk);
}

}  // namespace quorvel::app
