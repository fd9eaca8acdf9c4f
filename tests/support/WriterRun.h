// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/StickWriter.h"
#include "core/UsbDisk.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace quorvel {
// Test failures show events as text.
inline void PrintTo(const WriterEvent& event, std::ostream* out) {
  *out << logRendering(event).toStdString();
  if (event.kind == WriterEvent::Kind::progress)
    *out << '(' << toText(event.phase).toStdString() << ", " << event.done << ", " << event.total << ')';
}
}  // namespace quorvel

namespace quorvel::fakes {

// Runs a writer to its final event on the main loop. Records every event and
// whether each arrived on the main thread. A writer still running after
// `limit` fails the run; benchmarks pass no limit.
struct WriterRun {
  QList<WriterEvent> events;
  bool allOnMainThread = true;

  WriterEvent final() const { return events.isEmpty() ? WriterEvent::progress({}, -1, -1) : events.last(); }
  QList<WriterEvent> progress(WritePhase phase) const;
};
WriterRun runWriter(const std::shared_ptr<StickWriter>& writer, const QString& image, const UsbDisk& disk,
                    const std::function<void(const WriterEvent&)>& onEachEvent = {},
                    std::optional<std::chrono::milliseconds> limit = std::chrono::minutes(15));

}  // namespace quorvel::fakes
