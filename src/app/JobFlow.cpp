// SPDX-License-Identifier: GPL-3.0-or-later
// The running job in the main window, whichever it is: its start, each of
// its events as the bar and the status line show them, its end (the one
// place a job's outcome becomes words), the stop button.
#include "app/JobSession.h"
#include "app/MainWindow.h"
#include "app/SourceCheck.h"
#include "app/Style.h"
#include "app/WriteFlow.h"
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

void MainWindow::startJob(std::shared_ptr<StickJob> job, const QUrl& image, const UsbDisk& disk) {
  shownKind = job->kind();
  const JobTraits& traits = traitsOf(shownKind);
  suspect.reset();
  suspectRegion.reset();
  ui.testButton->hide();
  session = std::make_unique<JobSession>(std::move(job), [this](const JobEvent& event, double phaseSeconds) {
    showJobEvent(event, phaseSeconds);
  });
  updateControls();
  ui.cancelButton->setVisible(traits.canStop);
  ui.cancelButton->setEnabled(true);
  ui.progress->setValue(0);
  ui.progress->show();
  setStatus(openingText(shownKind), StatusTone::secondary);
  timeLeft = TimeLeft();
  lastDisk = disk;
  session->start(image, disk);
}

void MainWindow::showJobEvent(const JobEvent& event, double phaseSeconds) {
  const JobTraits& traits = traitsOf(shownKind);
  switch (event.kind) {
    case JobEvent::Kind::progress: {
      // What this stick writes a second, for the next test's estimate.
      if (event.phase == JobPhase::write && phaseSeconds >= 2 && event.done > 0)
        stickSpeeds[lastDisk.id] = static_cast<qint64>(static_cast<double>(event.done) / phaseSeconds);
      const ProgressView view = progressView(shownKind, event, phaseSeconds);
      ui.progress->setValue(static_cast<int>(view.fraction * ui.progress->maximum()));
      QString status = view.status;
      if (const auto left = timeLeft.update(event, phaseSeconds)) status += QStringLiteral(" · ") + timeLeftText(*left);
      ui.status->setText(status);
      return;
    }
    case JobEvent::Kind::failed: {
      const JobFailure failure = event.failure.value_or(JobFailure{});
      const QString text = failureText(failure);
      log(QStringLiteral("shown: ") + quotedDebugText(text));
      setStatus(text, StatusTone::failure);
      if (traits.offersTest && failure.onStick) {
        // The stick failed: a test can say whether it is fake or failing,
        // and looks hard where it failed.
        suspect = lastDisk;
        suspectRegion = session ? session->job().failedRegion() : std::nullopt;
        ui.testButton->show();
      }
      announce(L(traits.failedTitle));
      break;
    }
    case JobEvent::Kind::cancelledPassword:
      ui.status->setText(L("Nothing was written."));
      ui.progress->hide();
      break;
    case JobEvent::Kind::finished: {
      ui.progress->setValue(ui.progress->maximum());
      // The writer found the image's bytes to be those expected.
      if (traits.checksImage) sourceCheck->writerEnded(true);
      const QString text = event.verdict          ? verdictText(*event.verdict, testFollowsWrite)
                           : traits.namesChecksum ? writtenText(publisherVerdict())
                                                  : L(traits.done);
      setStatus(QStringLiteral("\u2713 ") + text, StatusTone::success);
      announce(L(traits.doneTitle));
      break;
    }
  }
  if (traits.checksImage && event.kind != JobEvent::Kind::finished) sourceCheck->writerEnded(false);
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
  if (session) session->stop();
  ui.cancelButton->setEnabled(false);
  // Greyed for two seconds so a double press can't land on something else.
  QTimer::singleShot(2000, this, [this] { ui.cancelButton->setEnabled(true); });
}

}  // namespace quorvel::app
