// SPDX-License-Identifier: GPL-3.0-or-later
// Testing a stick for fake capacity and lost data, from the window: for any
// listed stick, and offered after a write the stick itself failed.
#include "app/MainWindow.h"
#include "core/words/EraseWords.h"
#include "core/words/ByteCount.h"
#include "core/words/Localization.h"
#include "core/jobs/StickTester.h"
#include "platform/Authorization.h"

#include <QPointer>

namespace quorvel::app {

void MainWindow::testPressed() {
  const bool afterFailedWrite = run->blamed().has_value();
  const std::optional<UsbDisk> disk = afterFailedWrite ? run->blamed() : selectedDisk();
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
      run->blamed() && run->blamed()->id == disk.id ? run->blamedRegion() : std::nullopt;
  startJob(std::make_shared<StickTester>(region, kind), disk);
}

}  // namespace quorvel::app
