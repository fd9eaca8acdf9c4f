// SPDX-License-Identifier: GPL-3.0-or-later
// The write flow of the main window: the checks and the confirmation before
// a write, its progress and outcome, and the stop button.
#include "app/WriteFlow.h"

#include "app/MainWindow.h"
#include "app/Style.h"
#include "app/JobSession.h"
#include "core/words/ByteCount.h"
#include "core/words/Localization.h"
#include "core/jobs/StickTester.h"
#include "platform/DesktopSession.h"
#include "platform/Authorization.h"

#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace quorvel::app {

namespace {

const QString warningPrefix = QStringLiteral("\n\n\u26A0\uFE0F ");

QString secureBootParagraph(SecureBoot secureBoot) {
  switch (secureBoot) {
    case SecureBoot::noUEFI:
      return warningPrefix + L("This ISO only starts older PCs (or PCs set to \"Legacy\" start). New PCs may not start from it.");
    case SecureBoot::armOnly:
      return QStringLiteral("\n\n") + L("This ISO is for ARM computers. It won't start a normal Intel/AMD PC.");
    case SecureBoot::unsigned_:
      return warningPrefix +
             L("This ISO isn't signed for Secure Boot. Most Windows PCs have Secure Boot on and will refuse to start "
               "from this stick (\"Selected boot image did not authenticate\") unless Secure Boot is turned off in the "
               "PC's settings.");
    case SecureBoot::signed_:
    case SecureBoot::unknown: return {};
  }
  return {};
}

// The system's red and green.
const QColor failureColor(0xFF, 0x3B, 0x30);
const QColor successColor(0x34, 0xC7, 0x59);

}  // namespace

QString tooSmallText(const ImageInfo& image, const UsbDisk& disk) {
  const QString needed = formatBytes(image.bytesToWrite().value_or(image.size));
  if (image.kind == ImageKind::disk)
    return fill(L("The image needs %@, but the USB stick has %@."), {needed, formatBytes(disk.size)});
  return fill(L("The ISO needs %@, but the USB stick has %@."), {needed, formatBytes(disk.size)});
}

Confirmation confirmationFor(const ImageInfo& image, const UsbDisk& disk, const std::optional<PublisherVerdict>& publisher) {
  Confirmation confirmation;
  confirmation.message = fill(L("Erase “%@” (%@)?"), {disk.name, formatBytes(disk.size)});
  // A damaged or changed download comes first: the user may still know better.
  QString text;
  if (publisher && publisher->signature.kind == SignatureVerdict::Kind::bad)
    text = warningPrefix.mid(2) +
           fill(L("%@ has a bad signature: it was changed after it was signed. Download the image and its checksum file again."),
                {publisher->listName}) +
           QStringLiteral("\n\n");
  else if (publisher && publisher->match == PublisherVerdict::Match::contradictory)
    text = warningPrefix.mid(2) +
           fill(L("%@ lists two different checksums for this image, so it can't say whether the download is intact. Download the image and its checksum file again."),
                {publisher->listName}) +
           QStringLiteral("\n\n");
  else if (publisher && publisher->match == PublisherVerdict::Match::differs)
    text = warningPrefix.mid(2) +
           (image.kind == ImageKind::disk
                ? L("This image doesn't match its publisher's checksum: the download is damaged or was changed. Download it again.")
                : L("This ISO doesn't match its publisher's checksum: the download is damaged or was changed. Download it again.")) +
           QStringLiteral("\n\n");
  text += fill(L("Everything on this disk will be deleted and replaced with %@. This can't be undone."),
                      {QFileInfo(image.url.toLocalFile()).fileName()});
  if (!disk.volumes.isEmpty()) text += QStringLiteral("\n\n") + L("On it now:") + u' ' + disk.volumes.join(QStringLiteral(", "));
  if (disk.isBig())
    text += warningPrefix + L("This is a big drive, not a normal USB stick. Make sure it's the right one.");
  text += secureBootParagraph(image.secureBoot);
  if (image.kind == ImageKind::plain)
    text += QStringLiteral("\n\n") + L("Note: this ISO has no USB boot record, so the stick may not start a computer.");
  if (image.kind == ImageKind::disk && image.layout.table == DiskLayout::Table::none)
    text += QStringLiteral("\n\n") + L("Note: this image has no partition table, so the stick may not start a computer.");
  confirmation.informative = text;
  return confirmation;
}

ProgressView progressView(const JobEvent& event, double phaseSeconds) {
  ProgressView view;
  view.fraction = event.total > 0 ? static_cast<double>(event.done) / static_cast<double>(event.total) : 0.0;
  if (event.phase == JobPhase::erase) {
    view.status = L("Erasing the USB stick…");
    return view;
  }
  const auto speed = static_cast<qint64>(static_cast<double>(event.done) / std::max(phaseSeconds, 1.0));
  const QString percent = QString::number(static_cast<qint64>(view.fraction * 100));
  if (event.phase == JobPhase::verify)
    view.status = fill(L("Checking the USB stick… %d%%"), {percent});
  else
    view.status = fill(L("Writing… %d%% (%@ of %@, %@)"),
                       {percent, formatBytes(event.done), formatBytes(event.total), fill(L("%@/s"), {formatBytes(speed)})});
  return view;
}

QString writtenText(const std::optional<PublisherVerdict>& publisher) {
  // A digest of the decompressed image was compared by the write itself: it
  // finished, so it matched.
  const bool matched = publisher && (publisher->match == PublisherVerdict::Match::matches ||
                                     publisher->match == PublisherVerdict::Match::atWrite);
  if (matched && !publisher->listName.isEmpty() &&
      publisher->signature.kind != SignatureVerdict::Kind::bad) {
    if (publisher->isSigned())
      return fill(L("Done! The USB stick was written and checked; it matches %@ (signed by %@). It has been ejected — you can unplug it."),
                  {publisher->listName, publisher->signature.signer});
    return fill(L("Done! The USB stick was written and checked; it matches %@. It has been ejected — you can unplug it."),
                {publisher->listName});
  }
  return L("Done! The USB stick was written and checked. It has been ejected — you can unplug it.");
}

void MainWindow::writePressed() {
  const std::optional<UsbDisk> disk = selectedDisk();
  if (!iso || !disk || isBusy()) return;
  const ImageInfo image = *iso;

  // A size the container doesn't record is checked as the write reaches the stick's end.
  if (image.bytesToWrite() && disk->size < *image.bytesToWrite()) {
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quorvel"), L("This USB stick is too small"),
                                  QMessageBox::Ok, this);
    alert->setInformativeText(tooSmallText(image, *disk));
    if (isRTL()) alert->setLayoutDirection(Qt::RightToLeft);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);  // a sheet on macOS
    alert->open();
    return;
  }

  askToErase(confirmationFor(image, *disk, publisherVerdict()), L("Erase and Write"),
             [window = QPointer<MainWindow>(this), image, disk = *disk] {
               if (window) window->startWriting(image, disk);
             });
}

void MainWindow::askToErase(const Confirmation& confirmation, const QString& eraseText, std::function<void()> confirmed,
                            std::optional<EraseChoice> other) {
  auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quorvel"), confirmation.message,
                                QMessageBox::NoButton, this);
  alert->setInformativeText(confirmation.informative);
  if (isRTL()) alert->setLayoutDirection(Qt::RightToLeft);
  QPushButton* cancel = alert->addButton(L("Cancel"), QMessageBox::RejectRole);
  QPushButton* erase = alert->addButton(eraseText, QMessageBox::DestructiveRole);
  QPushButton* second = other ? alert->addButton(other->text, QMessageBox::DestructiveRole) : nullptr;
  // Return and Escape choose Cancel; erasing takes a deliberate click (or Space on it).
  alert->setDefaultButton(cancel);
  alert->setEscapeButton(cancel);
  for (QPushButton* destructive : {erase, second}) {
    if (!destructive) continue;
    destructive->setAutoDefault(false);
#ifndef Q_OS_MACOS
    // Linux styles draw every button alike: the destructive one is shown
    // red here, as desktops do, so it can't pass for Cancel. macOS draws its own.
    const QColor red = failureColor.darker(115);
    destructive->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: 2px solid %1;"
                                              " border-radius: 5px; padding: 4px 12px; }"
                                              "QPushButton:focus { border-color: %2; }")
                                   .arg(red.name(), red.darker(160).name()));
#endif
  }
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(Qt::WindowModal);
  connect(alert, &QMessageBox::finished, this,
          [alert, erase, second, confirmed = std::move(confirmed), other = std::move(other)](int) {
            if (alert->clickedButton() == erase) confirmed();
            else if (second && alert->clickedButton() == second) other->chosen();
          });
  alert->open();
}

void MainWindow::startWriting(const ImageInfo& image, const UsbDisk& disk) {
  QString opening = L("Opening the ISO…");
  if (image.kind != ImageKind::windows)
    opening = platform::consentAsksPassword() ? L("Waiting for your Mac password…") : L("Preparing the USB stick…");
  std::shared_ptr<StickJob> writer = writers(image);
  // The writer checks the bytes it reads against the publisher's digest, so
  // what is written is what was checked; a hash still running in the
  // background then has nothing left to say.
  digestFromWriter = false;
  if (const std::optional<ExpectedDigest> expected = expectedDigest(); expected && image.kind != ImageKind::windows) {
    writer->expectDigest(*expected);
    if (provenance.hashing) {
      stopHashing();
      digestFromWriter = true;
    }
  }
  startJob(Job::write, std::move(writer), image.url, disk, opening);
}

void MainWindow::startJob(Job kind, std::shared_ptr<StickJob> writer, const QUrl& image, const UsbDisk& disk,
                          const QString& opening) {
  job = kind;
  suspect.reset();
  suspectRegion.reset();
  ui.testButton->hide();
  session = std::make_unique<JobSession>(std::move(writer), [this](const JobEvent& event, double phaseSeconds) {
    showJobEvent(event, phaseSeconds);
  });
  updateControls();
  // A restore is one step the disk tool takes whole: nothing to stop halfway.
  ui.cancelButton->setVisible(kind != Job::restore);
  ui.cancelButton->setEnabled(true);
  ui.progress->setValue(0);
  ui.progress->show();
  setStatus(opening, StatusTone::secondary);
  timeLeft = TimeLeft();
  lastDisk = disk;
  session->start(image, disk);
}

void MainWindow::showJobEvent(const JobEvent& event, double phaseSeconds) {
  switch (event.kind) {
    case JobEvent::Kind::progress: {
      // What this stick writes a second, for the next test's estimate.
      if (event.phase == JobPhase::write && phaseSeconds >= 2 && event.done > 0)
        stickSpeeds[lastDisk.id] = static_cast<qint64>(static_cast<double>(event.done) / phaseSeconds);
      if (job == Job::test) {
        // Writing the probes, then reading them: one bar for both.
        const double half = event.total > 0 ? static_cast<double>(event.done) / static_cast<double>(event.total) / 2 : 0;
        const double fraction = event.phase == JobPhase::verify ? 0.5 + half : half;
        ui.progress->setValue(static_cast<int>(fraction * ui.progress->maximum()));
        QString status = fill(L("Testing the USB stick… %d%%"), {QString::number(static_cast<int>(fraction * 100))});
        // Its own speed as it goes, and what is left of this pass.
        if (phaseSeconds >= 1 && event.done > 0)
          status += QStringLiteral(" (") +
                    fill(L("%@/s"), {formatBytes(static_cast<qint64>(static_cast<double>(event.done) / phaseSeconds))}) +
                    u')';
        if (const auto left = timeLeft.update(event, phaseSeconds)) status += QStringLiteral(" · ") + timeLeftText(*left);
        ui.status->setText(status);
        return;
      }
      const ProgressView view = progressView(event, phaseSeconds);
      ui.progress->setValue(static_cast<int>(view.fraction * ui.progress->maximum()));
      QString status = view.status;
      if (const auto left = timeLeft.update(event, phaseSeconds)) status += QStringLiteral(" · ") + timeLeftText(*left);
      ui.status->setText(status);
      return;
    }
    case JobEvent::Kind::failed:
      setStatus(event.message.isEmpty() ? L("Something went wrong. Nothing more was written.") : event.message,
                StatusTone::failure);
      if (job == Job::write && session && session->stickSuspected()) {
        // The stick failed: a test can say whether it is fake or failing,
        // and looks hard where it failed.
        suspect = lastDisk;
        suspectRegion = session->failedRegion();
        ui.testButton->show();
      }
      announce(job == Job::test ? L("USB stick tested") : L("Writing failed"));
      break;
    case JobEvent::Kind::cancelledPassword:
      ui.status->setText(L("Nothing was written."));
      ui.progress->hide();
      break;
    case JobEvent::Kind::finished:
      ui.progress->setValue(ui.progress->maximum());
      if (job == Job::write && digestFromWriter) {
        // The writer found the file's bytes to be those expected.
        if (const auto expected = expectedDigest(); expected && expected->of == ExpectedDigest::Of::file)
          provenance.digests[expected->algorithm] = expected->digest;
        showProvenance();
      }
      setStatus(QStringLiteral("\u2713 ") +
                    (job == Job::restore ? L("Done! The USB stick is ready to use.")
                     : job == Job::test  ? verdictText({}, 0, testFollowsWrite)
                                         : writtenText(publisherVerdict())),
                StatusTone::success);
      announce(job == Job::test ? L("USB stick tested") : L("USB stick ready"));
      break;
  }
  // A write that was to supply the digest and didn't: the image is read for it after all.
  if (const auto expected = expectedDigest();
      job == Job::write && digestFromWriter && expected && !provenance.digests.contains(expected->algorithm))
    hashImage(expected->algorithm);
  digestFromWriter = false;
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
