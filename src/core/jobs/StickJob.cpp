// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/StickJob.h"

#include "core/disks/DiskClaim.h"
#include "core/disks/Disks.h"
#include "core/words/Localization.h"
#include "core/system/Log.h"
#include "core/disks/TargetCheck.h"
#include "platform/Queues.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace quorvel {

namespace {

QString quotedDebugText(const QString& text) {
  QString quoted = QStringLiteral("\"");
  for (const QChar character : text) {
    switch (character.unicode()) {
      case u'\\': quoted += QStringLiteral("\\\\"); break;
      case u'"': quoted += QStringLiteral("\\\""); break;
      case u'\'': quoted += QStringLiteral("\\'"); break;
      case u'\0': quoted += QStringLiteral("\\0"); break;
      case u'\t': quoted += QStringLiteral("\\t"); break;
      case u'\n': quoted += QStringLiteral("\\n"); break;
      case u'\r': quoted += QStringLiteral("\\r"); break;
      default: quoted += character;
    }
  }
  return quoted + u'"';
}

// One monotonic clock for every job in the process.
qint64 monotonicNanoseconds() {
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.nsecsElapsed();
}

QString claimFailure(const DiskClaim& claim) {
  switch (claim.state()) {
    case DiskClaim::State::busy: return L("Another write to this USB stick is in progress.");
    case DiskClaim::State::gone: return L("The USB stick is gone.");
    case DiskClaim::State::failed:
    case DiskClaim::State::held: break;
  }
  return fill(L("Quorvel couldn't reserve the USB stick for this job (%@). Try again."),
              {QString::fromLocal8Bit(std::strerror(claim.error()))});
}

}  // namespace

QString logRendering(const JobEvent& event) {
  switch (event.kind) {
    case JobEvent::Kind::finished: return QStringLiteral("finished");
    case JobEvent::Kind::cancelledPassword: return QStringLiteral("cancelledPassword");
    case JobEvent::Kind::failed: return QStringLiteral("failed(") + quotedDebugText(event.message) + u')';
    case JobEvent::Kind::progress: return QStringLiteral("progress");
  }
  return {};
}

void StickJob::start(const QUrl& image, const UsbDisk& disk, EventHandler onEvent) {
  log(logPrefix() + QStringLiteral("start: ") + disk.id + u' ' + disk.name + u' ' + QString::number(disk.size) +
      QStringLiteral(" \u2190 ") + QFileInfo(image.toLocalFile()).fileName());
  Send send = [onEvent = std::move(onEvent)](const JobEvent& event) {
    platform::runOnMain([onEvent, event] { onEvent(event); });
  };
  // The job keeps the writer alive until it has sent its final event.
  platform::runInBackground(platform::Priority::userInitiated,
                            [self = shared_from_this(), image, disk, send = std::move(send)] {
                              // One job per disk, machine-wide, for all of its run; the
                              // disk is free again before its end is told.
                              JobEvent result;
                              {
                                const DiskClaim claim(disk.id);
                                if (!claim.held())
                                  result = JobEvent::failed(claimFailure(claim));
                                // Written over itself, the image would be read back from
                                // what is being overwritten, and lost.
                                else if (image.isLocalFile() &&
                                         Disks::disksHolding(image.toLocalFile()).contains(disk.id))
                                  result = JobEvent::failed(L("The image is on this USB stick. Copy it somewhere else first."));
                                else
                                  result = self->run(image, disk, send);
                              }
                              log(self->logPrefix() + QStringLiteral("end: ") + logRendering(result));
                              send(result);
                            });
}

void StickJob::cancel() {
  std::lock_guard guard(lock);
  cancelFlag = true;
}

bool StickJob::isCancelled() const {
  std::lock_guard guard(lock);
  return cancelFlag;
}

QString StickJob::stoppedIncompleteMessage() {
  return L("Stopped. The USB stick is incomplete now — write it again or erase it.");
}

QString StickJob::stoppedInCheckMessage() {
  return L("Stopped during the check. The USB stick is probably fine, but wasn't checked.");
}

QString toText(JobPhase phase) {
  switch (phase) {
    case JobPhase::erase: return QStringLiteral("erase");
    case JobPhase::write: return QStringLiteral("write");
    case JobPhase::verify: return QStringLiteral("verify");
  }
  return {};
}

QString StickJob::writingFailedMessage(int error) {
  if (error == EROFS || error == EPERM) return writeProtectedText();
  return fill(L("Writing failed (%@). Try another USB port or stick."), {QString::fromLocal8Bit(std::strerror(error))});
}

QString StickJob::failureOnStick(const UsbDisk& disk, const QString& message) const {
  if (isCancelled()) return message;
  if (!Disks::plist({QStringLiteral("info"), QStringLiteral("-plist"), disk.id})) return L("The USB stick was removed.");
  // Called only for what the stick did: a transfer it refused or a check it failed.
  stickSuspected_ = true;
  return message;
}

QString StickJob::checkFailedMessage(const QString& file) {
  return fill(L("The check failed for %@. The stick may be faulty."), {file});
}

bool ProgressTimer::due() {
  const qint64 now = monotonicNanoseconds();
  if (lastEvent && now - *lastEvent <= 250'000'000) return false;
  lastEvent = now;
  return true;
}

}  // namespace quorvel
