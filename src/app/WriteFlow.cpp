// SPDX-License-Identifier: GPL-3.0-or-later
// The write flow of the main window: the checks and the confirmation before
// a write, its progress and outcome, and the stop button.
#include "app/KeepFilesOption.h"
#include "app/WindowsOptions.h"

#include "app/MainWindow.h"
#include "network/WebImage.h"
#include "app/SourceCheck.h"
#include "app/Style.h"
#include "app/JobSession.h"
#include "core/words/ByteCount.h"
#include "core/words/EraseWords.h"
#include "core/words/ImageWords.h"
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

void MainWindow::writePressed() {
  const QList<UsbDisk> ticked = ui.several->isChecked() ? tickedDisks() : QList<UsbDisk>();
  const std::optional<UsbDisk> selected = selectedDisk();
  const QList<UsbDisk> targets = !ticked.isEmpty() ? ticked : selected ? QList<UsbDisk>{*selected} : QList<UsbDisk>();
  if (!chosen || targets.isEmpty() || isBusy()) return;
  const ImageInfo image = *chosen;
  // What can be refused is, before anything is asked.
  const auto early = planWrite(image, targets, {}, sourceCheck->evidence());
  if (const auto* refusal = std::get_if<WriteRefusal>(&early)) {
    refuse(*refusal, image, targets.size() > 1);
    return;
  }

  const auto confirm = [window = QPointer<MainWindow>(this), image, targets](const WindowsAnswers& answers) {
    if (!window) return;
    const std::optional<PublisherVerdict> publisher = window->publisherVerdict();
    // A download is read from its .part file: the alert names the file as the server does.
    ImageInfo named = image;
    if (window->web_ && !window->web_->name.isEmpty())
      named.url = QUrl::fromLocalFile(QFileInfo(image.url.toLocalFile()).absolutePath() + u'/' + window->web_->name);
    Confirmation confirmation = targets.size() > 1 ? severalConfirmationFor(named, targets, publisher)
                                                   : confirmationFor(named, targets.first(), publisher);
    // A catalogue entry: which release it is, before anything else is said.
    if (!window->releaseLine_.isEmpty())
      confirmation.informative = window->releaseLine_ + QStringLiteral("\n\n") +
                                 confirmation.informative;
    if (answers.any())
      confirmation.informative += QStringLiteral("\n\n") + L("Windows Setup will answer the questions you chose by itself.");
    // A live image that can keep files: the option in the confirmation, off,
    // with the room the smallest stick has.
    const UsbDisk smallest = *std::min_element(targets.begin(), targets.end(),
                                               [](const UsbDisk& a, const UsbDisk& b) { return a.size < b.size; });
    const std::optional<PersistenceOffer> keep = keepFilesOfferFor(image, smallest);
    auto option = std::make_shared<QPointer<KeepFilesOption>>();
    const auto addOption = [keep, option](QMessageBox* alert) { *option = new KeepFilesOption(alert, *keep); };
    window->askToErase(
        confirmation, L("Erase and Write"),
        [window, image, targets, answers, option] {
          if (!window || window->isBusy()) return;
          const WriteChoices choices{.kept = *option ? (*option)->chosen() : std::nullopt, .answers = answers};
          auto planned = planWrite(image, targets, choices, window->sourceCheck->evidence());
          if (const auto* refusal = std::get_if<WriteRefusal>(&planned)) window->refuse(*refusal, image, targets.size() > 1);
          else window->startWriting(std::get<WritePlan>(planned));
        },
        std::nullopt, keep ? std::function<void(QMessageBox*)>(addOption) : nullptr);
  };
  // A Windows installer: first which of Setup's questions to answer, where any can be.
  if (image.windows && offeredFor(*image.windows).any()) askWindowsOptions(this, *image.windows, confirm);
  else confirm({});
}

void MainWindow::refuse(const WriteRefusal& refusal, const ImageInfo& image, bool several) {
  const QString title = refusal.kind == WriteRefusal::Kind::tooSmall ? L("This USB stick is too small") : L("Writing failed");
  QString text = refusalText(refusal, image);
  if (several && refusal.disk) text = fill(L("“%@”:"), {refusal.disk->name}) + u' ' + text;
  auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quorvel"), title, QMessageBox::Ok, this);
  alert->setInformativeText(text);
  if (isRTL()) alert->setLayoutDirection(Qt::RightToLeft);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(Qt::WindowModal);  // a sheet on macOS
  alert->open();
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

void MainWindow::startWriting(const WritePlan& plan) {
  auto made = writers(plan);
  if (const auto* failure = std::get_if<ImageFailure>(&made)) {
    setStatus(describe(*failure), StatusTone::failure);
    return;
  }
  WriteJobs jobs = std::get<WriteJobs>(std::move(made));
  if (plan.disks.size() == 1) {
    startJob(jobs.jobs.front(), plan.disks.front(), plan.publisherIfWritten, plan.expected.has_value());
    return;
  }
  ui.testButton->hide();
  ui.progress->hide();
  ui.cancelButton->setVisible(true);
  ui.cancelButton->setEnabled(true);
  setStatus(fill(L("Writing %d USB sticks…"), {QString::number(plan.disks.size())}), StatusTone::secondary);
  // The writes check the image's digest as they read it, as one write does:
  // the source check stops reading it beside them.
  severalTookDigest = plan.expected && traitsOf(plan.writer).checksImage && sourceCheck->handOverToWriter();
  severalRun->start(plan, std::move(jobs));
  updateControls();
  QTimer::singleShot(0, this, [window = QPointer<MainWindow>(this)] {
    if (window) window->fitContent();
  });
}

}  // namespace quorvel::app
