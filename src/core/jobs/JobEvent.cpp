// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/JobEvent.h"

#include <algorithm>

namespace quorvel {

// Puts a job's events into the log's words and into a fraction for a progress bar. A failed
// event's line starts from its JobFailure's own rendering and appends the verdict and the region
// where they are set.
QString toText(JobPhase phase) {
  switch (phase) {
    case JobPhase::erase: return QStringLiteral("erase");
    case JobPhase::write: return QStringLiteral("write");
    case JobPhase::verify: return QStringLiteral("verify");
  }
  return {};
}

// A known total wins over the file figures: done 30 of total 120 gives 0.25, and with total 0,
// fileDone 50 of fileTotal 200 gives 0.25 too. With neither known it stays 0, which also avoids
// dividing by zero.
double JobEvent::share() const {
  const auto ratio = [](qint64 part, qint64 whole) {
    // Clamped, so that 130 done of 120 reads as 1 and not more.
    return std::clamp(static_cast<double>(part) / static_cast<double>(whole), 0.0, 1.0);
  };
  if (total > 0) return ratio(done, total);
  if (fileTotal > 0) return ratio(fileDone, fileTotal);
  return 0.0;
}

QString logRendering(const JobEvent& event) {
  switch (event.kind) {
    case JobEvent::Kind::finished: return QStringLiteral("finished");
    case JobEvent::Kind::cancelledPassword: return QStringLiteral("cancelledPassword");
    case JobEvent::Kind::failed: {
      QString text = event.failure ? logRendering(*event.failure) : QString();
      // Each arg fills the lowest-numbered marker left, so the order of the calls must match the
      // markers.
      if (const auto& verdict = event.verdict)
        text += QStringLiteral(" verdict=%1 capacity=%2 failingAt=%3 usable=%4 badRegions=%5 write=%6/s read=%7/s")
                    .arg(toText(verdict->kind))
                    .arg(verdict->realCapacity)
                    .arg(verdict->failingAt)
                    .arg(verdict->usable)
                    .arg(verdict->badRegions)
                    .arg(verdict->writeSpeed)
                    .arg(verdict->readSpeed);
      // Offset and length: a region of 512 bytes at 4096 reads region=4096+512.
      if (const auto& region = event.failedRegion)
        text += QStringLiteral(" region=%1+%2").arg(region->offset).arg(region->length);
      return QStringLiteral("failed(") + text + u')';
    }
    case JobEvent::Kind::progress: return QStringLiteral("progress");
  }
  return {};
}

}  // namespace quorvel
