// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/JobEvent.h"
#include "core/jobs/JobKind.h"
#include "core/jobs/StickAnswers.h"
#include "core/disks/UsbDisk.h"
#include "core/system/ToolRunner.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvel {

// What every job on a stick shares: started once on a background thread,
// the stick claimed for it, events delivered in order on the main thread, a
// stop flag under a lock. Jobs live in shared pointers; the running job holds
// one until its final event. What a job is to do it is given whole when made.
class StickJob : public std::enable_shared_from_this<StickJob> {
public:
  // `image`: the file it reads, where it reads one; never written over itself.
  explicit StickJob(QString image = {}) : image_(std::move(image)) {}

  // Both writers move data in blocks of this size.
  static constexpr qint64 blockSize = 4 * 1024 * 1024;

  using EventHandler = std::function<void(const JobEvent&)>;
  using Send = std::function<void(const JobEvent&)>;

  virtual ~StickJob() = default;

  // Logs the start line and queues the job; returns at once.
  void start(const UsbDisk& disk, EventHandler onEvent);

  // Requests a stop; never waits and never sends an event itself.
  virtual void cancel();

  bool isCancelled() const;

  // Which job this is: its entry in the job table.
  virtual JobKind kind() const = 0;

  // A stop as the job has got so far: before the stick was touched, in part
  // written, or written and not checked.
  static JobFailure stopped(JobFailure::Kind how) { return JobFailure::of(how); }
  // A write the device refused at `offset` (-1: unknown) with system error `error`.
  static JobFailure writeFailed(qint64 offset, int error);
  // A file of the stick that didn't match the image.
  static JobFailure checkFailed(const QString& file);
  // After a transfer failed: the stick's removal when the disk tool no longer
  // knows `disk`, else `failure`, then blamed on the stick. A stop stays as
  // it is, without asking.
  JobFailure failureOnStick(const UsbDisk& disk, JobFailure failure) const;
  // `failure`, marked as one the stick may be to blame for.
  static JobFailure blamed(JobFailure failure) {
    failure.onStick = true;
    return failure;
  }
  // The text macOS's consent dialog shows; empty: its own.
  void setConsentPrompt(const QString& prompt) { consentPrompt_ = prompt; }

protected:
  // The job: sends progress through `send`, returns the final event.
  virtual JobEvent run(const UsbDisk& disk, const Send& send) = 0;
  const QString& image() const { return image_; }
  QString logPrefix() const { return QString::fromUtf8(traitsOf(kind()).logName); }
  // Once the stick has left a request unanswered past the bound, from
  // another thread than the job's: lets go of what others wait on (a shared
  // read of the image) while the job's own thread is still held by the stick.
  virtual void letGoOfStick() {}

private:
  struct Ending;
  // Ends the job with `stickUnanswered` once a request of the stick has
  // waited past the bound; returns once the end is told either way.
  void watchAnswers(Ending& ending, const Send& post);

protected:
  // How the job's tool runs hear of a stop: a step at once; a tidy-up on the
  // way out (an unmount, the eject) a few seconds later, so that it finishes
  // where it can and a hung one still can't hold the job.
  StopAsked stepStop() const {
    return [this] { return isCancelled(); };
  }
  StopAsked tidyUpStop() const { return afterGrace(stepStop(), std::chrono::seconds(3)); }

  const QString image_;
  mutable std::mutex lock;
  bool cancelFlag = false;
  // Where on the stick it failed, set by the job's thread before its final
  // event, which carries it.
  std::optional<StickRegion> failedRegion_;
  QString consentPrompt_;                     // set before the start
  // Each request of the stick while it is outstanding, so a stick that stops
  // answering ends the job.
  StickAnswers answers_;
};

// Timed progress: at most one event per quarter second, the first always.
class ProgressTimer {
public:
  // True when strictly more than 0.25 s passed since the last event it allowed.
  bool due();

private:
  std::optional<qint64> lastEvent;  // nanoseconds; absent: the distant past
};

}  // namespace quorvel
