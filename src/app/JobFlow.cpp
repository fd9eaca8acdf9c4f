// SPDX-License-Identifier: GPL-3.0-or-later
// The running job in the main window, whichever it is: its start, each of
// its events as the bar and the status line show them, its end (the one
// place a job's outcome becomes words), the stop button.
#include "app/JobRun.h"
#include "app/MainWindow.h"
#include "app/SourceCheck.h"
#include "app/Style.h"
#include "core/words/EraseWords.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"
#include "core/system/Log.h"
#include "platform/DesktopSession.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace quorvel::app {

void MainWindow::startJob(std::shared_ptr<StickJob> job, const UsbDisk& disk, const std::optional<PublisherVerdict>& publisherIfWritten,
                          bool holdsDigest) {
  ui.testButton->hide();
  ui.cancelButton->setVisible(traitsOf(job->kind()).canStop);
  ui.cancelButton->setEnabled(true);
  ui.progress->show();
  ui.stickRows->hide();  // the rows of an earlier write to several sticks
  run->start(std::move(job), disk, publisherIfWritten, holdsDigest);
  updateControls();
}

void MainWindow::showJobEvent(const JobEvent& event, double phaseSeconds) { showJob(run->see(event, phaseSeconds)); }

void MainWindow::showJob(const JobShown& shown) {
  if (shown.bar) ui.progress->setValue(static_cast<int>(*shown.bar * ui.progress->maximum()));
  if (shown.hideBar) ui.progress->hide();
  if (!shown.ended) {
    // Progress: the status line alone; the opening in its quieter colour.
    if (shown.opening) setStatus(shown.status, StatusTone::secondary);
    else ui.status->setText(shown.status);
    return;
  }
  if (shown.tone == JobShown::Tone::secondary) ui.status->setText(shown.status);
  else setStatus(shown.status, shown.tone == JobShown::Tone::failure ? StatusTone::failure : StatusTone::success);
  if (shown.offerTest) ui.testButton->show();
  if (shown.announce) announce(*shown.announce);
  endJob();
}

void MainWindow::announce(const QString& title) {
  // Someone looking at the window has seen it already.
  if (isActiveWindow()) return;
  platform::notify(title, ui.status->text(), [window = QPointer<MainWindow>(this)] {
    if (!window) return;
    window->showNormal();
    window->raise();
    window->activateWindow();
  });
}

void MainWindow::setStatus(const QString& text, StatusTone tone) {
  ui.status->setText(text);
  // A window too big for its screen scrolls: what happened comes into view.
  if (auto* scroller = qobject_cast<QScrollArea*>(centralWidget()))
    QTimer::singleShot(0, scroller, [scroller, status = ui.status] { scroller->ensureWidgetVisible(status); });
  QPalette palette = ui.status->palette();
  QColor color = this->palette().color(QPalette::WindowText);
  switch (tone) {
    case StatusTone::secondary: color.setAlphaF(0.55f); break;
    case StatusTone::failure: color = failureColor; break;
    case StatusTone::success: color = successColor; break;
  }
  palette.setColor(QPalette::WindowText, color);
  ui.status->setPalette(palette);
}

void MainWindow::stopPressed() {
  // Greyed until the job ends: pressed again it would do nothing more, and a
  // button that comes back looks as if the first press was lost.
  ui.cancelButton->setEnabled(false);
  // A write waiting for the network waits no more.
  stopDownload();
  if (severalRun->isRunning()) {
    severalRun->stop();
    setStatus(L("Stopping…"), StatusTone::secondary);
  } else {
    run->stop();
  }
}

}  // namespace quorvel::app
