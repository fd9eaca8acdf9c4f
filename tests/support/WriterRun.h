// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/StickJob.h"
#include "core/disks/UsbDisk.h"
#include "core/words/JobWords.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace quorvel {
// Test failures show events as text.
inline void PrintTo(const JobEvent& event, std::ostream* out) {
  *out << logRendering(event).toStdString();
  if (event.kind == JobEvent::Kind::progress)
    *out << '(' << toText(event.phase).toStdString() << ", " << event.done << ", " << event.total << ')';
}
}  // namespace quorvel

namespace quorvel::fakes {

// How a final event reads to the user: "finished", "cancelledPassword", or
// its failure's words from the table the window shows them from.
inline QString endText(const JobEvent& event) {
  if (event.kind == JobEvent::Kind::failed)
    return event.verdict ? verdictText(*event.verdict) : failureText(event.failure.value_or(JobFailure{}));
  return logRendering(event);
}

// Each event as `endText` gives it, progress as "progress(phase, done, total)".
inline QStringList eventTexts(const QList<JobEvent>& events) {
  QStringList texts;
  for (const JobEvent& event : events)
    texts << (event.isFinal() ? endText(event)
                              : QStringLiteral("progress(%1, %2, %3)").arg(toText(event.phase)).arg(event.done).arg(event.total));
  return texts;
}

// Runs a writer to its final event on the main loop. Records every event and
// whether each arrived on the main thread. A writer still running after
// `limit` fails the run; benchmarks pass no limit.
struct WriterRun {
  QList<JobEvent> events;
  bool allOnMainThread = true;

  JobEvent final() const { return events.isEmpty() ? JobEvent::progress({}, -1, -1) : events.last(); }
  QList<JobEvent> progress(JobPhase phase) const;
};
WriterRun runWriter(const std::shared_ptr<StickJob>& writer, const UsbDisk& disk,
                    const std::function<void(const JobEvent&)>& onEachEvent = {},
                    std::optional<std::chrono::milliseconds> limit = std::chrono::minutes(15));

}  // namespace quorvel::fakes
