// SPDX-License-Identifier: GPL-3.0-or-later
// The write flow of the main window: the checks and the confirmation before
// a write, its progress and outcome, and the stop button.
#include "app/WriteFlow.h"
#include "app/KeepFilesOption.h"
#include "app/WindowsOptions.h"

#include "app/MainWindow.h"
#include "app/SourceCheck.h"
#include "app/Style.h"
#include "app/JobSession.h"
#include "core/words/ByteCount.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"
#include "core/jobs/StickTester.h"
#include "platform/DesktopSession.h"
#include "platform/Authorization.h"

#include <QCheckBox>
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

}  // namespace

void MainWindow::writePressed() {
  const QList<UsbDisk> ticked = ui.several->isChecked() ? tickedDisks() : QList<UsbDisk>();
  if (chosen && !isBusy() && ticked.size() > 1) {
    writeSeveral(*chosen, ticked);
    return;
  }
  const std::optional<UsbDisk> disk = ticked.size() == 1 ? std::optional(ticked.first()) : selectedDisk();
  if (!chosen || !disk || isBusy()) return;
  const ImageInfo image = *chosen;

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

  const auto confirm = [window = QPointer<MainWindow>(this), image, disk = *disk](const WindowsAnswers& answers) {
    if (!window) return;
    Confirmation confirmation = confirmationFor(image, disk, window->publisherVerdict());
    if (answers.any())
      confirmation.informative += QStringLiteral("\n\n") + L("Windows Setup will answer the questions you chose by itself.");
    // A live image that can keep files: the option in the confirmation, off.
    const std::optional<PersistenceOffer> keep = keepFilesOfferFor(image, disk);
    auto option = std::make_shared<QPointer<KeepFilesOption>>();
    const auto addOption = [keep, option](QMessageBox* alert) { *option = new KeepFilesOption(alert, *keep); };
    window->askToErase(
        confirmation, L("Erase and Write"),
        [window, image, disk, answers, option] {
          if (window) window->startWriting(image, disk, answers, *option ? (*option)->chosen() : std::nullopt);
        },
        std::nullopt, keep ? std::function<void(QMessageBox*)>(addOption) : nullptr);
  };
  // A Windows installer: first which of Setup's questions to answer, where any can be.
  if (image.windows && offeredFor(*image.windows).any()) askWindowsOptions(this, *image.windows, confirm);
  else confirm({});
}

void MainWindow::writeSeveral(const ImageInfo& image, const QList<UsbDisk>& targets) {
  for (const UsbDisk& disk : targets) {
    if (!image.bytesToWrite() || disk.size >= *image.bytesToWrite()) continue;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quorvel"), L("This USB stick is too small"),
                                  QMessageBox::Ok, this);
    alert->setInformativeText(fill(L("“%@”:"), {disk.name}) + u' ' + tooSmallText(image, disk));
    if (isRTL()) alert->setLayoutDirection(Qt::RightToLeft);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
    return;
  }
  askToErase(severalConfirmationFor(image, targets, publisherVerdict()), L("Erase and Write"),
             [window = QPointer<MainWindow>(this), image, targets] {
               if (!window || window->isBusy()) return;
               window->ui.testButton->hide();
               window->ui.progress->hide();
               window->ui.cancelButton->setVisible(true);
               window->ui.cancelButton->setEnabled(true);
               window->setStatus(fill(L("Writing %d USB sticks…"), {QString::number(targets.size())}), StatusTone::secondary);
               // The writes check the image's digest as they read it, as one write does:
               // the source check stops reading it beside them.
               const std::optional<ExpectedDigest> expected = window->expectedDigest();
               window->severalTookDigest = expected && window->sourceCheck->handOverToWriter();
               window->severalRun->start(image, targets, [window](const ImageInfo& one) { return window->writers(one, std::nullopt); }, expected);
               window->updateControls();
               QTimer::singleShot(0, window, [window] {
                 if (window) window->fitContent();
               });
             });
}

void MainWindow::askToErase(const Confirmation& confirmation, const QString& eraseText, std::function<void()> confirmed,
                            std::optional<EraseChoice> other, const std::function<void(QMessageBox*)>& addOptions) {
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
  if (addOptions) addOptions(alert);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(Qt::WindowModal);
  connect(alert, &QMessageBox::finished, this,
          [alert, erase, second, confirmed = std::move(confirmed), other = std::move(other)](int) {
            if (alert->clickedButton() == erase) confirmed();
            else if (second && alert->clickedButton() == second) other->chosen();
          });
  alert->open();
}

void MainWindow::startWriting(const ImageInfo& image, const UsbDisk& disk, const WindowsAnswers& answers,
                              const std::optional<PersistenceSize>& kept) {
  std::shared_ptr<StickJob> writer = writers(image, kept);
  writer->answerSetup(answers);
  startJob(std::move(writer), image.url, disk);
}

}  // namespace quorvel::app
