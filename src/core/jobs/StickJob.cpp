// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/StickJob.h"

#include "core/disks/DiskClaim.h"
#include "core/disks/Disks.h"
#include "core/system/Log.h"
#include "core/jobs/TargetCheck.h"
#include "platform/Queues.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>

namespace quorvel {

namespace {

// One monotonic clock for every job in the process.
qint64 monotonicNanoseconds() {
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.nsecsElapsed();
}

JobFailure claimFailure(const DiskClaim& claim) {
  switch (claim.state()) {
    case DiskClaim::State::busy: return JobFailure::of(JobFailure::Kind::stickBusy);
    case DiskClaim::State::gone: return JobFailure::of(JobFailure::Kind::stickGone);
    case DiskClaim::State::failed:
    case DiskClaim::State::held: break;
  }
  return JobFailure{.kind = JobFailure::Kind::claimFailed, .error = claim.error()};
}

}  // namespace

void StickJob::start(const QUrl& image, const UsbDisk& disk, EventHandler onEvent) {
  log(logPrefix() + QStringLiteral("start: ") + disk.id + u' ' + disk.name + u' ' + QString::number(disk.size) +
      QStringLiteral(" \u2190 ") + QFileInfo(image.toLocalFile()).fileName());
  Send send = [onEvent = std::move(onEvent)](const JobEvent& event) {
    platform::runOnMain([onEvent, event] { onEvent(event); });
  };
  // The job keeps the writer alive until it has sent its final event.
  platform::runInBackground(platform::Priority::userInitiated,
                            [self = shared_from_this(), image, disk, send = std::move(send)] {
                              // One job per disk in this process, for all of its run; the
                              // machine-wide claim each job takes (StickAccess::claim) before
                              // it first changes the stick. Both are let go before the end is told.
                              JobEvent result;
                              {
                                const DiskClaim claim(disk.id);
                                if (!claim.held())
                                  result = JobEvent::failed(claimFailure(claim));
                                // Written over itself, the image would be read back from
                                // what is being overwritten, and lost.
                                else if (image.isLocalFile() &&
                                         Disks::disksHolding(image.toLocalFile()).contains(disk.id))
                                  result = JobEvent::failed(JobFailure::Kind::imageOnStick);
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

JobFailure StickJob::writeFailed(qint64 offset, int error) {
  if (error == EROFS || error == EPERM) return JobFailure::of(JobFailure::Kind::writeProtected);
  return JobFailure{.kind = JobFailure::Kind::writeFailed, .offset = offset, .error = error};
}

JobFailure StickJob::checkFailed(const QString& file) { return JobFailure::of(JobFailure::Kind::checkFailed, file); }

JobFailure StickJob::failureOnStick(const UsbDisk& disk, JobFailure failure) const {
  if (isCancelled()) return failure;
  if (!Disks::plist({QStringLiteral("info"), QStringLiteral("-plist"), disk.id}))
    return JobFailure::of(JobFailure::Kind::stickRemoved);
  // Called only for what the stick did: a transfer it refused or a check it failed.
  stickSuspected_ = true;
  failure.onStick = true;
  return failure;
}

bool ProgressTimer::due() {
  const qint64 now = monotonicNanoseconds();
  if (lastEvent && now - *lastEvent <= 250'000'000) return false;
  lastEvent = now;
  return true;
}

}  // namespace quorvel
