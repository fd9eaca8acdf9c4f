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
#include <condition_variable>
#include <thread>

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

// Who tells the job's end: the job when it returns, or the watch when the
// stick stopped answering first. Nothing is sent after the end.
struct StickJob::Ending {
  std::mutex lock;
  std::condition_variable changed;
  bool told = false;
};

void StickJob::start(const UsbDisk& disk, EventHandler onEvent) {
  log(logPrefix() + QStringLiteral("start: ") + disk.id + u' ' + disk.name + u' ' + QString::number(disk.size) +
      QStringLiteral(" \u2190 ") + QFileInfo(image_).fileName());
  const auto ending = std::make_shared<Ending>();
  Send post = [onEvent = std::move(onEvent)](const JobEvent& event) {
    platform::runOnMain([onEvent, event] { onEvent(event); });
  };
  Send send = [post, ending](const JobEvent& event) {
    std::lock_guard guard(ending->lock);
    if (!ending->told) post(event);
  };
  // The job keeps the writer alive until it has sent its final event.
  platform::runInBackground(platform::Priority::userInitiated,
                            [self = shared_from_this(), disk, send, post, ending] {
                              std::jthread watch([self, post, ending] { self->watchAnswers(*ending, post); });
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
                                else if (!self->image_.isEmpty() &&
                                         Disks::disksHolding(self->image_).contains(disk.id))
                                  result = JobEvent::failed(JobFailure::Kind::imageOnStick);
                                else
                                  result = self->run(disk, send);
                                if (result.kind == JobEvent::Kind::failed) result.failedRegion = self->failedRegion_;
                              }
                              std::lock_guard guard(ending->lock);
                              if (ending->told) {
                                log(self->logPrefix() + QStringLiteral("the stick answered at last: ") + logRendering(result));
                                return;
                              }
                              ending->told = true;
                              ending->changed.notify_all();
                              log(self->logPrefix() + QStringLiteral("end: ") + logRendering(result));
                              post(result);
                            });
}

void StickJob::watchAnswers(Ending& ending, const Send& post) {
  std::unique_lock held(ending.lock);
  while (!ending.told) {
    ending.changed.wait_for(held, std::chrono::milliseconds(200));
    if (ending.told) return;
    const auto waited = answers_.longestWait();
    if (!waited || *waited < StickAnswers::bound()) continue;
    ending.told = true;
    held.unlock();
    letGoOfStick();
    const JobEvent result = JobEvent::failed(JobFailure::of(JobFailure::Kind::stickUnanswered));
    log(logPrefix() + QStringLiteral("end: ") + logRendering(result));
    post(result);
    return;
  }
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
