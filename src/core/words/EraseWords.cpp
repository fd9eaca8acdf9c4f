// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/EraseWords.h"

#include "core/jobs/StickRestorer.h"
#include "core/jobs/StickTester.h"
#include "core/words/ByteCount.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"

#include <QFileInfo>

#include <algorithm>

namespace quorvel {

namespace {

// Words the questions, warnings and refusals around erasing a USB stick, from facts that other
// code has worked out. The confirmations of a write build one running text: the publisher's
// warning, what will be deleted, the big-drive warning, then the notes about the image. Most
// pieces bring their own blank line, so they can be appended as they are, and paragraphs() cuts at
// those blank lines to collect `warnings`. Changing a separator therefore changes both what is
// shown and what is collected.
const QString warningPrefix = QStringLiteral("\n\n\u26A0\uFE0F ");

// A disk image's, from its EFI partition's loader: in an image's words.
QString diskSecureBootParagraph(SecureBoot secureBoot) {
  switch (secureBoot) {
    case SecureBoot::unsigned_:
      return warningPrefix + L("This image isn't signed for Secure Boot. Most Windows PCs have Secure Boot on and will "
                               "refuse to start from this stick unless Secure Boot is turned off in the PC's settings.");
    case SecureBoot::nextStageUnsigned:
      return warningPrefix + L("This image's boot loader isn't signed: Secure Boot PCs won't start it unless Secure Boot "
                               "is turned off in the PC's settings.");
    case SecureBoot::uefi32Only:
      return warningPrefix + L("This image only starts PCs with 32-bit UEFI, such as some small tablets. Most PCs won't start from it.");
    case SecureBoot::armOnly: return QStringLiteral("\n\n") + L("This image is for ARM computers. It won't start a normal Intel/AMD PC.");
    // Nothing is said here about a missing UEFI loader, while secureBootParagraph() does warn of
    // it for an ISO.
    case SecureBoot::noUEFI:
    case SecureBoot::signed_:
    case SecureBoot::unknown: return {};
  }
  return {};
}

// The ISO counterpart of diskSecureBootParagraph(). A text that isn't empty starts with a blank
// line, so callers can append it directly; an unknown verdict stays silent, as a signed one does.
QString secureBootParagraph(SecureBoot secureBoot) {
  switch (secureBoot) {
    case SecureBoot::noUEFI:
      return warningPrefix + L("This ISO only starts older PCs (or PCs set to \"Legacy\" start). New PCs may not start from it.");
    case SecureBoot::nextStageUnsigned:
      return warningPrefix +
             L("This ISO's boot loader isn't signed: Secure Boot PCs won't start it (\"Verification failed: (0x1A) "
               "Security Violation\") unless Secure Boot is turned off in the PC's settings.");
    case SecureBoot::uefi32Only:
      return warningPrefix + L("This ISO only starts PCs with 32-bit UEFI, such as some small tablets. Most PCs won't start from it.");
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

QString bootWarning(SecureBoot secureBoot, bool diskImage) {
  // Trimming takes off the blank line meant for appending, so the warning can stand alone; the
  // warning sign isn't white space and stays.
  return (diskImage ? diskSecureBootParagraph(secureBoot) : secureBootParagraph(secureBoot)).trimmed();
}

QString judgedBootText(const JobEvent& event) {
  // An event without a boot verdict gives no text at all, so the caller can put the result before
  // its done words without asking first.
  if (!event.judgedBoot) return {};
  const QString warning = bootWarning(event.judgedBoot->verdict, event.judgedBoot->diskImage);
  return warning.isEmpty() ? QString() : warning + u' ';
}

QString tooSmallText(const ImageInfo& image, const UsbDisk& disk) {
  // The bytes that will be written count where they are known; otherwise the image's own size
  // stands in.
  const QString needed = formatBytes(image.bytesToWrite().value_or(image.size));
  if (image.kind == ImageKind::disk)
    return fill(L("The image needs %@, but the USB stick has %@."), {needed, formatBytes(disk.size)});
  return fill(L("The ISO needs %@, but the USB stick has %@."), {needed, formatBytes(disk.size)});
}

namespace {

// What warns before the image is written to any stick: a download its
// publisher's checksum doesn't vouch for comes first.
QString publisherWarning(const ImageInfo& image, const std::optional<PublisherVerdict>& publisher) {
  // The first match wins, and the signature comes before the checksum: a list with a bad or
  // revoked signature can't vouch for anything, so what it says about the image is not reported.
  // mid(2) drops the prefix's two newlines because this paragraph opens the text, and the blank
  // line at its end parts it from what follows.
  if (publisher && publisher->signature.kind == SignatureVerdict::Kind::bad)
    return warningPrefix.mid(2) +
           fill(L("%@ has a bad signature: it was changed after it was signed. Download the image and its checksum file again."),
                {publisher->listName}) +
           QStringLiteral("\n\n");
  if (publisher && publisher->signature.kind == SignatureVerdict::Kind::revokedKey)
    return warningPrefix.mid(2) +
           fill(L("%@ is signed with a key its owner has revoked, so it can't vouch for this image. Download the image and its checksum file again from the publisher."),
                {publisher->listName}) +
           QStringLiteral("\n\n");
  if (publisher && publisher->match == PublisherVerdict::Match::contradictory)
    return warningPrefix.mid(2) +
           fill(L("%@ lists two different checksums for this image, so it can't say whether the download is intact. Download the image and its checksum file again."),
                {publisher->listName}) +
           QStringLiteral("\n\n");
  if (publisher && publisher->match == PublisherVerdict::Match::differs)
    return warningPrefix.mid(2) +
           (image.kind == ImageKind::disk
                ? L("This image doesn't match its publisher's checksum: the download is damaged or was changed. Download it again.")
                : L("This ISO doesn't match its publisher's checksum: the download is damaged or was changed. Download it again.")) +
           QStringLiteral("\n\n");
  // Reached without a verdict yet, and with one that none of the cases above covers; callers then
  // start their text with the next sentence.
  return {};
}

}  // namespace

// Several refusals borrow failureText(), so a write refused beforehand reads the same as a job
// that failed for that reason.
QString refusalText(const WriteRefusal& refusal, const ImageInfo& image) {
  using Kind = WriteRefusal::Kind;
  switch (refusal.kind) {
    // A refusal that names no disk is worded with a default UsbDisk, so the empty optional is not
    // read.
    case Kind::tooSmall: return tooSmallText(image, refusal.disk.value_or(UsbDisk{}));
    case Kind::notLive: return failureText(JobFailure::of(JobFailure::Kind::notLive));
    case Kind::keptFilesUnsupported:
      return L("This computer can't make the ext4 volume that keeps the files. Write the image without --persistence.");
    case Kind::noRoomToKeep: return failureText(JobFailure::of(JobFailure::Kind::noRoomToKeep));
    case Kind::answersNeedWindows11: return failureText(JobFailure::of(JobFailure::Kind::answersNeedWindows11));
    case Kind::answersArchitecture: return failureText(JobFailure::of(JobFailure::Kind::answersArchitecture));
    // trimmed() removes the blank line that ends the publisher's warning, so the last sentence
    // joins the same paragraph.
    case Kind::disowned: return publisherWarning(image, refusal.publisher).trimmed() + u' ' + L("Nothing was erased.");
  }
  return {};
}

namespace {

// What the image itself leaves to be said: how it starts a computer.
QString imageNotes(const ImageInfo& image) {
  // A Raspberry Pi disk image gets no Secure Boot paragraph, whatever its verdict; the notes on
  // boot records and partition tables below are decided separately.
  QString text = image.kind == ImageKind::disk ? (image.layout.raspberryPi ? QString() : diskSecureBootParagraph(image.secureBoot))
                                               : secureBootParagraph(image.secureBoot);
  if (image.kind == ImageKind::plain)
    text += QStringLiteral("\n\n") + L("Note: this ISO has no USB boot record, so the stick may not start a computer.");
  // This note and the one above carry no warning sign, yet they still end up in `warnings`,
  // because the confirmations collect every paragraph of these notes.
  if (image.kind == ImageKind::disk && image.layout.table == DiskLayout::Table::none)
    text += QStringLiteral("\n\n") + L("Note: this image has no partition table, so the stick may not start a computer.");
  return text;
}

// A text's paragraphs, each trimmed.
QStringList paragraphs(const QString& text) {
  QStringList each;
  // Leading and trailing blank lines give no entries: "\n\nA\n\nB\n\n" becomes "A" and "B". A
  // single newline doesn't cut, so a list written line by line stays one paragraph.
  for (const QString& paragraph : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
    if (!paragraph.trimmed().isEmpty()) each << paragraph.trimmed();
  return each;
}

}  // namespace

Confirmation confirmationFor(const ImageInfo& image, const UsbDisk& disk, const std::optional<PublisherVerdict>& publisher) {
  Confirmation confirmation;
  confirmation.message = fill(L("Erase “%@” (%@)?"), {disk.name, formatBytes(disk.size)});
  QString text = publisherWarning(image, publisher);
  // Taken while the text holds nothing but the publisher's warning; after the next statement the
  // sentence about deleting would be collected as a warning too.
  confirmation.warnings = paragraphs(text);
  text += fill(L("Everything on this disk will be deleted and replaced with %@. This can't be undone."),
                      {QFileInfo(image.url.toLocalFile()).fileName()});
  if (!disk.volumes.isEmpty()) text += QStringLiteral("\n\n") + L("On it now:") + u' ' + disk.volumes.join(QStringLiteral(", "));
  if (disk.isBig()) {
    text += warningPrefix + L("This is a big drive, not a normal USB stick. Make sure it's the right one.");
    // last() is the big-drive warning because it was appended just before. Text added between the
    // two statements would be collected in its place.
    confirmation.warnings << paragraphs(text).last();
  }
  // The notes go in after the big-drive warning has been picked out, so they can't be mistaken for
  // it; the next line collects them separately, which keeps `warnings` in the order they are read.
  confirmation.informative = text + imageNotes(image);
  confirmation.warnings << paragraphs(imageNotes(image));
  return confirmation;
}

// Follows the order of confirmationFor(), with a list of sticks in place of the single one. The
// publisher's warning and the image's notes appear once, however many sticks there are.
Confirmation severalConfirmationFor(const ImageInfo& image, const QList<UsbDisk>& disks,
                                    const std::optional<PublisherVerdict>& publisher) {
  Confirmation confirmation;
  confirmation.message = fill(L("Erase %d USB sticks?"), {QString::number(disks.size())});
  QString text = publisherWarning(image, publisher);
  confirmation.warnings = paragraphs(text);
  text += fill(L("Everything on these disks will be deleted and replaced with %@. This can't be undone."),
               {QFileInfo(image.url.toLocalFile()).fileName()});
  bool big = false;
  // The list apart from the sentence; sticks alike by name and size told apart by their disks' names.
  text += u'\n';
  // Also the key by which sticks are compared below, so two count as alike when they look alike to
  // the user. Sizes are compared as rounded: 16,000,000,000 and 16,001,000,000 bytes both read "16
  // GB".
  const auto title = [](const UsbDisk& disk) { return fill(L("“%@” (%@)"), {disk.name, formatBytes(disk.size)}); };
  for (const UsbDisk& disk : disks) {
    // The count includes the disk itself, so more than one means that another stick has the same
    // title.
    const bool alike = std::count_if(disks.begin(), disks.end(), [&](const UsbDisk& other) { return title(other) == title(disk); }) > 1;
    // With the newline added before the loop, the first bullet makes a blank line and opens a
    // paragraph; later bullets add a single newline, so the whole list stays in it.
    text += QStringLiteral("\n\u2022 ") + title(disk) + (alike ? QStringLiteral(" \u2014 ") + disk.id : QString());
    if (!disk.volumes.isEmpty()) text += u' ' + L("On it now:") + u' ' + disk.volumes.join(QStringLiteral(", "));
    // Gathered over all the sticks so that the warning comes once, after the list, and is the last
    // paragraph when it is collected.
    big = big || disk.isBig();
  }
  if (big) {
    text += warningPrefix + L("One of them is a big drive, not a normal USB stick. Make sure it's the right one.");
    confirmation.warnings << paragraphs(text).last();
  }
  confirmation.informative = text + imageNotes(image);
  confirmation.warnings << paragraphs(imageNotes(image));
  return confirmation;
}

// Fills the message and the informative text and leaves `warnings` empty.
Confirmation restoreConfirmationFor(const UsbDisk& disk) {
  Confirmation confirmation;
  confirmation.message = fill(L("Erase “%@” (%@) and make it a normal USB stick?"), {disk.name, formatBytes(disk.size)});
  // StickRestorer decides the file system from the disk, and the volume's name below comes from it
  // too, so the promise made here follows the restorer's own choices. An answer other than FAT32
  // is shown as exFAT.
  const QString fileSystem = StickRestorer::fileSystemFor(disk) == QStringLiteral("FAT32") ? QStringLiteral("FAT32")
                                                                                           : QStringLiteral("exFAT");
  QString text = fill(L("Everything on it will be deleted. It will hold one empty %@ volume named “%@”, over its whole size. "
                        "This can't be undone."),
                      // The name is one label: kept on one line.
                      {fileSystem, StickRestorer::volumeName().replace(u' ', QChar(0x00A0))});
  if (!disk.volumes.isEmpty()) text += QStringLiteral("\n\n") + L("On it now:") + u' ' + disk.volumes.join(QStringLiteral(", "));
  if (disk.isBig())
    text += QStringLiteral("\n\n\u26A0\uFE0F ") + L("This is a big drive, not a normal USB stick. Make sure it's the right one.");
  confirmation.informative = text;
  return confirmation;
}

// Both durations are estimates from one rate. The rate is held to at least 100,000 bytes a second,
// so a measured speed of zero can't divide by zero.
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
  // The band is at most half the stick, and ten seconds are added on top. Where half the stick is
  // the smaller, 300 MB at the default rate gives 150,000,000 / 15,000,000 + 10 = 20 seconds.
  const qint64 quickSeconds = std::min(StickTester::flushBytes, disk.size / 2) / rate + 10;
  // Twice the size, for writing and then reading it. 32 GB at the default rate gives
  // 64,000,000,000 / 15,000,000 = 4266 seconds, shown as 71 minutes; a result under a minute is
  // raised to 1.
  const qint64 fullMinutes = std::max<qint64>(1, 2 * disk.size / rate / 60);
  // Two sentences: each count takes its own plural form.
  confirmation.informative +=
      QStringLiteral(" ") +
      fill(L("The quick test takes about %d second(s).", static_cast<int>(quickSeconds)), {QString::number(quickSeconds)}) +
      QStringLiteral(" ") +
      fill(L("Testing every block takes about %d minute(s).", static_cast<int>(fullMinutes)), {QString::number(fullMinutes)});
  // After a failed write the volumes are left out, in line with the sentence above that the stick
  // holds no good copy anyway.
  if (!afterFailedWrite && !disk.volumes.isEmpty())
    confirmation.informative += QStringLiteral("\n\n") + L("On it now:") + u' ' + disk.volumes.join(QStringLiteral(", "));
  confirmation.informative += QStringLiteral("\n\n") + L("A stick that passes is left empty, as Restore leaves it.");
  return confirmation;
}

}  // namespace quorvel
