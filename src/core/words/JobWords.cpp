// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/JobWords.h"

#include "core/words/ByteCount.h"
#include "core/words/DownloadWords.h"
#include "core/words/Localization.h"
#include "core/system/TextKey.h"
#include "platform/Authorization.h"

#include <cmath>
#include <cstring>

namespace quorvel {

namespace {

// Offsets in failure texts are divided by this as whole numbers and so round down: 5,000,000 bytes
// reads as 4 MB.
constexpr qint64 megabyte = 1024 * 1024;

// An image text in an ISO's words or a disk image's.
QString aboutImage(const JobFailure& failure, const char* iso, const char* image) {
  // Both texts arrive as untranslated keys, and only the chosen one is looked up. Callers must
  // pass the keys themselves, not the result of L().
  return failure.diskImage ? L(image) : L(iso);
}

// Takes an errno value. strerror answers in the locale's encoding and may reuse its buffer on the
// next call, so the text is converted into a QString at once.
QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

QString describe(const ImageFailure& failure) {
  // There is no default case, so a compiler that checks enum switches can point out a new kind
  // without words. The empty return below only serves a value outside the enum.
  switch (failure.kind) {
    case ImageFailure::Kind::cantOpen:
    case ImageFailure::Kind::readFailed: return L("Can't read this file.");
    case ImageFailure::Kind::damaged: return fill(L("The image is damaged (%@)."), {failure.detail});
    case ImageFailure::Kind::severalImages:
      return fill(L("This zip file holds more than one image (%@). Unpack it and choose one."), {failure.detail});
    case ImageFailure::Kind::noImage: return L("This zip file holds no disk image.");
    case ImageFailure::Kind::archive:
      return fill(L("Quorvel can't write %@ archives. Unpack the image first."), {failure.detail});
    case ImageFailure::Kind::compressedAs:
      return fill(L("Quorvel can't write images compressed with %@. Unpack the image first."), {failure.detail});
    case ImageFailure::Kind::encrypted: return L("The zip is password-protected. Unpack the image first.");
    case ImageFailure::Kind::linuxKernel:
      return L("This is a Linux kernel, not a disk image. It belongs in a boot loader's folder, not on a USB stick of its own.");
    case ImageFailure::Kind::efiProgram:
      return L("This is an EFI program, not a disk image. It belongs on an EFI partition, in its EFI folder.");
    case ImageFailure::Kind::compressedTwice:
      return fill(L("The image is compressed twice: it holds a file compressed with %@. Unpack it first, then choose the image."),
                  {failure.detail});
    case ImageFailure::Kind::notDownloaded:
      // The download's own reason is told where it was recorded; without one, the words for a
      // stalled download stand in. That call goes to the overload for DownloadFailure, so it
      // doesn't recurse.
      return failure.download ? describe(*failure.download) : describe(DownloadFailure{.kind = DownloadFailure::Kind::stalled});
  }
  return {};
}

QString mapShareText(const JobEvent& event) {
  if (!event.byMap) return {};
  // The leading space lets endText append this straight after the sentence about the finished
  // write, and the empty result above adds nothing there.
  return u' ' + fill(L("Written by its block map: %@ of %@."), {formatBytes(event.byMap->written), formatBytes(event.byMap->image)});
}

QString failureText(const JobFailure& failure) {
  using Kind = JobFailure::Kind;
  // A case either returns its own words or breaks to the general sentence at the end. Cases that
  // return `detail` as it is can give an empty text; endText then puts the same general sentence
  // in its place.
  switch (failure.kind) {
    case Kind::unknown: break;
    // The detail is shown as it came, without a lookup here, so whoever fills it has to supply a
    // finished sentence in the user's language.
    case Kind::refused: return failure.detail;
    case Kind::stickBusy: return L("Another write to this USB stick is in progress.");
    case Kind::stickGone: return L("The USB stick is gone.");
    case Kind::claimFailed:
      return fill(L("Quorvel couldn't reserve the USB stick for this job (%@). Try again."), {systemError(failure.error)});
    case Kind::imageOnStick: return L("The image is on this USB stick. Copy it somewhere else first.");
    case Kind::stickChanged: return L("The USB stick changed. Nothing was written — pick it again.");
    case Kind::writeProtected: return L("The USB stick is write-protected. Slide its lock switch, or use another stick.");
    case Kind::notAllowed: return L("You aren't allowed to write USB sticks on this computer. Ask its administrator.");
    case Kind::noAgent:
      return L("Quorvel couldn't ask for your password: no authentication agent is running. Start Quorvel from your desktop session.");
    case Kind::noPolkit:
      return L("Quorvel couldn't ask for your password: polkit isn't running on this computer. Install or start polkit, then try again.");
    case Kind::noPolicy:
      return L("Quorvel couldn't ask for your password: its polkit policy isn't installed. Install Quorvel under /usr.");
    case Kind::consentFailed: return failure.detail;
    case Kind::openRefused:
      // The detail is optional: without it the sentence stands alone, so no empty parentheses
      // appear.
      return failure.detail.isEmpty() ? L("macOS didn't allow writing to the USB stick.")
                                      : L("macOS didn't allow writing to the USB stick.") + QStringLiteral(" (") +
                                            failure.detail + u')';
    case Kind::stoppedUntouched: return L("Stopped. Nothing was written.");
    case Kind::stoppedIncomplete: return L("Stopped. The USB stick is incomplete now — write it again or erase it.");
    case Kind::stoppedInCheck: return L("Stopped during the check. The USB stick is probably fine, but wasn't checked.");
    case Kind::image:
      // A failure of this kind that carries no ImageFailure has nothing to describe and falls
      // through to the general sentence.
      if (!failure.image) break;
      // Failing to open and failing to read get separate words here, in the ISO's or the disk
      // image's form, where describe() has one sentence for both. The remaining kinds read the
      // same as at inspection, except a broken download, which also has to say what state the
      // stick is in.
      switch (failure.image->kind) {
        case ImageFailure::Kind::cantOpen: return aboutImage(failure, N_("Can't open the ISO file."), N_("Can't open the image file."));
        case ImageFailure::Kind::readFailed:
          return aboutImage(failure, N_("Reading the ISO file failed."), N_("Reading the image file failed."));
        // The stick got what came before the download broke off.
        case ImageFailure::Kind::notDownloaded:
          return describe(*failure.image) + u' ' + L("The USB stick is incomplete now — write it again or erase it.");
        default: return describe(*failure.image);
      }
    case Kind::imageEmpty: return aboutImage(failure, N_("The ISO file is empty."), N_("The image file is empty."));
    case Kind::imageTooBig:
      return aboutImage(failure, N_("The ISO file is bigger than the USB stick."), N_("The image is bigger than the USB stick."));
    case Kind::imageChanged:
      return aboutImage(failure, N_("The ISO file changed while it was written."), N_("The image file changed while it was written."));
    case Kind::imageNotSigned:
      return L("The image isn't what its publisher signed: the download is damaged or was changed. The USB stick is incomplete now — "
               "write it again or erase it.");
    case Kind::imageMismatch:
      return L("The image doesn't match its checksum: the download is damaged or was changed. Download it again.");
    case Kind::blockMapMismatch:
      // A negative offset is raised to 0 before the division, so the text never names a place
      // below 0 MB. An offset of 10,485,760 reads as 10 MB.
      return fill(L("The image doesn't match its block map at %lld MB. Download the image and its .bmap file again."),
                  {QString::number(std::max<qint64>(failure.offset, 0) / megabyte)});
    case Kind::writeFailed:
      // A negative offset means there is no place to name, so the sentence leaves it out. Offset 0
      // is a real place and reads "at 0 MB".
      if (failure.offset < 0)
        return fill(L("Writing failed (%@). Try another USB port or stick."), {systemError(failure.error)});
      return fill(L("Writing failed at %lld MB (%@). Try another USB port or stick."),
                  {QString::number(failure.offset / megabyte), systemError(failure.error)});
    case Kind::readBackFailed:
      return fill(L("Reading back failed at %lld MB."), {QString::number(std::max<qint64>(failure.offset, 0) / megabyte)});
    case Kind::checkFailed:
      // With a detail the sentence names what failed the check; without one it speaks of the whole
      // ISO or image.
      if (!failure.detail.isEmpty()) return fill(L("The check failed for %@. The stick may be faulty."), {failure.detail});
      return aboutImage(failure,
                        N_("The check failed: what's on the USB stick is not the same as the ISO. The stick may be faulty."),
                        N_("The check failed: what's on the USB stick is not the same as the image. The stick may be faulty."));
    case Kind::stickRemoved: return L("The USB stick was removed.");
    case Kind::stickUnanswered: return L("The USB stick didn't answer.");
    case Kind::stickInUse: return L("The USB stick is in use. Close the files open on it, then try again.");
    case Kind::eraseFailed: return L("Erasing the USB stick failed. Unplug it, plug it in again and retry.");
    case Kind::notBackAfterErase:
      return L("The USB stick didn't come back after erasing. Unplug it, plug it in again and retry.");
    case Kind::notBackForCheck:
      return L("The USB stick didn't come back for the check. Unplug it, plug it in again and retry.");
    case Kind::installerEmpty: return L("The ISO file looks empty.");
    case Kind::unsplittable: return fill(L("This ISO has a file over 4 GB that can't be split (%@)."), {failure.detail});
    case Kind::unfitName: return fill(L("The ISO holds “%@”, a name a FAT32 stick can't hold."), {failure.detail});
    case Kind::splitterMissing:
      return L("This Windows ISO needs the splitter tool, which is missing from this copy of Quorvel.");
    case Kind::splitFailed: return L("Splitting the big Windows file failed.");
    case Kind::cantReadFile: return fill(L("Can't read %@ from the ISO."), {failure.detail});
    case Kind::cantWriteFile: return fill(L("Can't write %@ to the USB stick."), {failure.detail});
    case Kind::answersUnreadable:
      return L("Quorvel can't read which Windows this ISO installs, so it can't answer Setup's questions. Write it without the options.");
    case Kind::answersNeedWindows11:
      return L("These options are for Windows 11; this ISO installs an older Windows. Write it without them.");
    case Kind::answersArchitecture:
      return L("Setup's questions can't be answered for this ISO's kind of PC. Write it without the options.");
    case Kind::answersFailed: return L("Adding Setup's answers to the USB stick failed. Unplug it, plug it in again and retry.");
    case Kind::notLive:
      return L("This image can't keep files between starts: it doesn't start an Ubuntu-family or Debian live system. Write it without that option.");
    case Kind::keptFileTooBig:
      return fill(L("This ISO has a file over 4 GB (%@). A stick that keeps files holds them on FAT32, which can't. Write it without keeping files."),
                  {failure.detail});
    case Kind::bootConfigUnreadable:
      return fill(L("Quorvel can't read the image's boot file %@, so it can't make it keep files. Write it without keeping files."),
                  {failure.detail});
    case Kind::bootConfigByUuid:
      return fill(L("The image's boot file %@ looks for the ISO's own volume by its ID, which a stick that keeps files can't have. Write it without keeping files."),
                  {failure.detail});
    case Kind::noRoomToKeep:
      return L("This USB stick is too small to keep files between starts: it needs room for the image's files and 1 GB more.");
    case Kind::keptTooBig:
      // `size` holds the most that can be kept on this stick, not the amount that was asked for.
      return fill(L("This USB stick has room for at most %@ of kept files. Choose less."), {formatBytes(failure.size)});
    case Kind::keptCheckFailed:
      return L("The check failed for the part of the stick that keeps files. The stick may be faulty.");
    // endText shows a verdict before it ever asks for a failure's words, so this kind arrives here
    // only without a verdict and then gets the general sentence.
    case Kind::stickTest: break;  // said by its verdict
  }
  // Reached by unknown failures, by image failures without their details and by a stick test
  // without its verdict.
  return L("Something went wrong. Nothing more was written.");
}

QString verdictText(const StickVerdict& verdict, bool afterFailedWrite) {
  // Only a passed test leaves the switch; the other verdicts return their own words, whether or
  // not a failed write came before.
  switch (verdict.kind) {
    case StickVerdict::Kind::fake:
      return fill(L("This stick is fake: it holds only about %@ of the %@ it claims. Don't use it for anything."),
                  {formatBytes(verdict.realCapacity), formatBytes(verdict.claimedSize)});
    case StickVerdict::Kind::failing:
      // A count of 1 or less takes the shorter sentence, which names just the one place. The
      // longer one adds how much of the claimed size held its data.
      if (verdict.badRegions > 1)
        return fill(L("This stick loses data in several places, the first at around %@: only %@ of its %@ held what was written. It's failing."),
                    {formatBytes(verdict.failingAt), formatBytes(verdict.usable), formatBytes(verdict.claimedSize)});
      return fill(L("This stick loses data at around %@. It's failing."), {formatBytes(verdict.failingAt)});
    case StickVerdict::Kind::slow:
      return fill(L("This stick is very slow: it writes only %@ a second. Writing an image on it will take a long time."),
                  {formatBytes(verdict.writeSpeed)});
    case StickVerdict::Kind::passed: break;
  }
  if (!afterFailedWrite) return L("The stick passed this test.");
  return L("The stick passed this test. Try writing again; if it fails again, try another USB port or cable.");
}

QString progressText(JobKind kind, const JobEvent& event, double phaseSeconds) {
  // phaseShow decides both the words and which figures go into them. fill() hands out values by
  // position, so the text chosen there must have its placeholders in the order the matching case
  // below passes them, and so must its translations.
  const PhaseShow& show = phaseShow(kind, event.phase);
  // The cast cuts off instead of rounding: a share of 0.999 shows 99, and 100 appears only once
  // the share reaches 1.
  const QString percentOfPhase = QString::number(static_cast<qint64>(event.share() * 100));
  QString text;
  switch (show.figures) {
    case PhaseShow::Figures::none: text = L(show.text); break;
    case PhaseShow::Figures::percent:
      // This percentage is the whole bar's, from barFraction, while percentOfPhase covers only the
      // current phase. In a job of several phases the two can differ.
      text = fill(L(show.text), {QString::number(static_cast<int>(barFraction(kind, event) * 100))});
      break;
    case PhaseShow::Figures::percentOfPhase: text = fill(L(show.text), {percentOfPhase}); break;
    // The speed is the phase's average, and its divisor is at least one second. That avoids
    // dividing by zero at the first event and keeps an early burst from looking huge: 20 MB after
    // 0.1 seconds counts as 20 MB a second, not 200.
    case PhaseShow::Figures::bytesAndSpeed: {
      // The stick's bytes and speed; where the image's size isn't known
      // yet, how much of its file was read, said as such.
      const auto speed = static_cast<qint64>(static_cast<double>(event.done) / std::max(phaseSeconds, 1.0));
      const QString perSecond = fill(L("%@/s"), {formatBytes(speed)});
      // Needs the file's size as well: when neither total is known, the phase's usual text is
      // used. In the text, "%d%%" takes one value and prints a percent sign after it, so 40 gives
      // "40%".
      if (event.total <= 0 && event.fileTotal > 0)
        text = fill(L("Writing… %d%% of the file read (%@ written, %@)"), {percentOfPhase, formatBytes(event.done), perSecond});
      else
        text = fill(L(show.text), {percentOfPhase, formatBytes(event.done), formatBytes(event.total), perSecond});
      break;
    }
  }
  // Its own speed as it goes, once there is one to tell.
  if (show.speed && phaseSeconds >= 1 && event.done > 0)
    text += QStringLiteral(" (") +
            fill(L("%@/s"), {formatBytes(static_cast<qint64>(static_cast<double>(event.done) / phaseSeconds))}) + u')';
  return text;
}

QString openingText(JobKind kind) {
  const JobTraits& traits = traitsOf(kind);
  // The password words need both: a job that asks for consent, and a platform whose consent asks
  // for a password. Otherwise the job's own opening text is shown.
  if (traits.asksConsent && platform::consentAsksPassword()) return L("Waiting for your Mac password…");
  return L(traits.opening);
}

QString consentPrompt(const UsbDisk& disk) {
  return fill(L("Quorvel needs your Mac password to write to “%@”."), {disk.name});
}

QString timeLeftText(double seconds) {
  // Tested on the unrounded seconds, so 59.9 still reads "less than a minute", and the minutes
  // below come out as 1 or more.
  if (seconds < 60) return L("less than a minute left");
  // lround takes halves away from zero: 89 seconds gives 1 minute, 90 seconds gives 2.
  const int minutes = static_cast<int>(std::lround(seconds / 60));
  // The limit applies to the rounded minutes: 5369 seconds is 89 minutes, while 5370 rounds to 90
  // and goes on to hours. The count is passed twice, to L() to pick the plural form and to fill()
  // for the %d, which L() leaves in place.
  if (minutes < 90) return fill(L("about %d minute(s) left", minutes), {QString::number(minutes)});
  // At least 5370 seconds arrive here, so this is never 0: 5370 gives 1 hour, and from 5400, an
  // hour and a half, it gives 2.
  const int hours = static_cast<int>(std::lround(seconds / 3600));
  return fill(L("about %d hour(s) left", hours), {QString::number(hours)});
}

QString diskTitle(const UsbDisk& disk) {
  QString text = disk.name + QStringLiteral(" \u2014 ") + formatBytes(disk.size);
  // A stick without volumes gets no parentheses, just its name and size.
  if (!disk.volumes.isEmpty()) text += QStringLiteral("  (") + disk.volumes.join(QStringLiteral(", ")) + u')';
  return text;
}

}  // namespace quorvel
