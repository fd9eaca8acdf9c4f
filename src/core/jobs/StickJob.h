// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/RunningDigest.h"
#include "core/disks/UsbDisk.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvel {

// What ended a step of a job: the user's words, and whether the stick itself
// is to blame (a transfer it refused, a check it failed) rather than the
// image, a tool or a stop.
struct JobFailure {
  QString message;
  bool onStick = false;

  friend bool operator==(const JobFailure&, const JobFailure&) = default;
};

// A stretch of the stick where a write's check found other bytes, or a
// transfer failed: what a stick test probes densely, twice.
struct StickRegion {
  qint64 offset = 0;
  qint64 length = 0;

  friend bool operator==(const StickRegion&, const StickRegion&) = default;
};

// The parts of a write job, in the order they run (a raw write has no erase).
enum class JobPhase { erase, write, verify };

// "erase", "write" or "verify": how the log and the command line name a phase.
QString toText(JobPhase phase);

// One event of a write job: progress, or the one final outcome.
struct JobEvent {
  enum class Kind { progress, failed, finished, cancelledPassword };

  Kind kind = Kind::finished;
  JobPhase phase = JobPhase::write;  // progress
  qint64 done = 0;                       // progress
  qint64 total = 0;
  QString message;  // failed: the complete message for the user

  static JobEvent progress(JobPhase phase, qint64 done, qint64 total) {
    return {Kind::progress, phase, done, total, {}};
  }
  static JobEvent failed(const QString& message) { return {Kind::failed, {}, 0, 0, message}; }
  static JobEvent finished() { return {Kind::finished, {}, 0, 0, {}}; }
  static JobEvent cancelledPassword() { return {Kind::cancelledPassword, {}, 0, 0, {}}; }

  bool isFinal() const { return kind != Kind::progress; }

  friend bool operator==(const JobEvent&, const JobEvent&) = default;
};

// How a final event reads in the log: finished, cancelledPassword, or
// failed("message") with the message as a quoted debug text.
QString logRendering(const JobEvent& event);

// What the two writers share: a job started once on a background thread,
// events delivered in order on the main thread, a stop flag under a lock.
// Writers live in shared pointers; the job holds one until its final event.
class StickJob : public std::enable_shared_from_this<StickJob> {
public:
  // Both writers move data in blocks of this size.
  static constexpr qint64 blockSize = 4 * 1024 * 1024;

  using EventHandler = std::function<void(const JobEvent&)>;
  using Send = std::function<void(const JobEvent&)>;

  virtual ~StickJob() = default;

  // Logs the start line and queues the job; returns at once.
  void start(const QUrl& image, const UsbDisk& disk, EventHandler onEvent);

  // Requests a stop; never waits and never sends an event itself.
  virtual void cancel();

  bool isCancelled() const;

  // The message of a stop once the stick has been touched.
  static QString stoppedIncompleteMessage();
  // The message of a stop while the stick is being checked.
  static QString stoppedInCheckMessage();
  // A write the device refused, with the system's words for `error`.
  static QString writingFailedMessage(int error);
  // A file of the stick that didn't match the image.
  static QString checkFailedMessage(const QString& file);
  // After a transfer failed: "The USB stick was removed." when the disk tool
  // no longer knows `disk`, else `message`, which then says what failed. A
  // stop's message stays as it is, without asking.
  QString failureOnStick(const UsbDisk& disk, const QString& message) const;
  // Whether the job ended on a failure of the stick itself (a write it
  // refused, a check it failed) while still plugged in: a stick test may say why.
  bool stickSuspected() const { return stickSuspected_; }
  // Where on the stick it failed, where the job can tell. Read after the final event.
  std::optional<StickRegion> failedRegion() const { return failedRegion_; }

  // A digest the publisher gave (or the user pasted), set before the start:
  // a writer that reads the image's bytes checks them against it as it
  // reads, so what it writes is what was checked, and fails otherwise.
  // Others never read the file so and ignore it.
  virtual void expectDigest(const ExpectedDigest& expected) { (void)expected; }
  // The image file's SHA-256 (hex) from the job's own reading, for a writer
  // that reads the file whole and as it is; others: absent.
  virtual std::optional<QByteArray> fileSha256() const { return std::nullopt; }

protected:
  // The job: sends progress through `send`, returns the final event.
  virtual JobEvent run(const QUrl& image, const UsbDisk& disk, const Send& send) = 0;
  // "" for the raw writer, "windows " for the Windows installer writer.
  virtual QString logPrefix() const = 0;

  mutable std::mutex lock;
  bool cancelFlag = false;
  mutable std::atomic<bool> stickSuspected_{false};
  std::optional<StickRegion> failedRegion_;  // set by the job before its final event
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
