// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/SignatureCheck.h"
#include "core/images/BootVerdict.h"
#include "core/jobs/JobOutcome.h"

#include <optional>

namespace quorvel {

// The parts of a job on a stick, in the order they run.
enum class JobPhase { erase, write, verify };

// "erase", "write" or "verify": how the log and the command line name a phase.
QString toText(JobPhase phase);

// What a write by a block map put on the stick: the bytes the map lists, of the image's.
struct MapShare {
  qint64 written = 0;
  qint64 image = 0;

  friend bool operator==(const MapShare&, const MapShare&) = default;
};

// How a written stick starts, as the write judged it, of a disk image or an ISO.
struct JudgedBoot {
  SecureBoot verdict = SecureBoot::unknown;
  bool diskImage = false;

  friend bool operator==(const JudgedBoot&, const JudgedBoot&) = default;
};

// One event of a job: progress, or the one final outcome.
struct JobEvent {
  enum class Kind { progress, failed, finished, cancelledPassword };

  Kind kind = Kind::finished;
  JobPhase phase = JobPhase::write;  // progress
  qint64 done = 0;                   // progress: bytes of this phase done (on the stick)
  qint64 total = 0;                  // and of the whole phase; 0 where no one knows yet
  std::optional<JobFailure> failure;   // failed
  std::optional<StickVerdict> verdict; // a stick test's end, finished or failed: what it found
  // A write whose total isn't known (a compressed image whose container
  // doesn't record its size): the image file read so far, and its size.
  qint64 fileDone = 0;
  qint64 fileTotal = 0;
  // finished: a write its block map narrowed, and by how much.
  std::optional<MapShare> byMap;
  // finished: how the stick starts, where the write had to judge it (the
  // loaders lay past what the inspection decompressed).
  std::optional<JudgedBoot> judgedBoot;
  // finished: the publisher's signature over the image itself, checked beside the write.
  std::optional<SignatureVerdict> imageSigned;
  // failed: where on the stick it failed, where the job can tell (what a
  // stick test offered next probes hardest).
  std::optional<StickRegion> failedRegion;

  static JobEvent progress(JobPhase phase, qint64 done, qint64 total) {
    return {Kind::progress, phase, done, total, {}, {}};
  }
  static JobEvent progressReading(JobPhase phase, qint64 done, qint64 fileDone, qint64 fileTotal) {
    return {Kind::progress, phase, done, 0, {}, {}, fileDone, fileTotal};
  }
  // How far through its phase it is, 0 to 1: of the total, else of the file read.
  double share() const;
  static JobEvent failed(const JobFailure& failure, std::optional<StickVerdict> verdict = std::nullopt) {
    return {Kind::failed, {}, 0, 0, failure, verdict};
  }
  static JobEvent failed(JobFailure::Kind kind) { return failed(JobFailure::of(kind)); }
  static JobEvent finished(std::optional<StickVerdict> verdict = std::nullopt) {
    return {Kind::finished, {}, 0, 0, {}, verdict};
  }
  static JobEvent cancelledPassword() { return {Kind::cancelledPassword, {}, 0, 0, {}, {}}; }

  bool isFinal() const { return kind != Kind::progress; }
  // The failure's kind; `unknown` for any other event.
  JobFailure::Kind failureKind() const { return failure ? failure->kind : JobFailure::Kind::unknown; }

  friend bool operator==(const JobEvent&, const JobEvent&) = default;
};

// How a final event reads in the log: finished, cancelledPassword, or
// failed(…) with the failure's data.
QString logRendering(const JobEvent& event);

}  // namespace quorvel
