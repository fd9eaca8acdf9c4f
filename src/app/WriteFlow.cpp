// SPDX-License-Identifier: GPL-3.0-or-later
// The write flow of the main window: the checks and the confirmation before
// a write, its progress and outcome, and the stop button.
#include "app/WriteFlow.h"
#include "app/WindowsOptions.h"

#include "app/MainWindow.h"
#include "app/Style.h"
#include "app/JobSession.h"
#include "core/words/ByteCount.h"
#include "core/words/JobWords.h"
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

void MainWindow::writePressed() {
  const std::optional<UsbDisk> disk = selectedDisk();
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
    window->askToErase(confirmation, L("Erase and Write"), [window, image, disk, answers] {
      if (window) window->startWriting(image, disk, answers);
    });
  };
  // A Windows installer: first which of Setup's questions to answer, where any can be.
  if (image.windows && offeredFor(*image.windows).any()) askWindowsOptions(this, *image.windows, confirm);
  else confirm({});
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

void MainWindow::startWriting(const ImageInfo& image, const UsbDisk& disk, const WindowsAnswers& answers) {
  std::shared_ptr<StickJob> writer = writers(image);
  writer->answerSetup(answers);
  startJob(std::move(writer), image.url, disk);
}

}  // namespace quorvel::app
