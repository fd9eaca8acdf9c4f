// SPDX-License-Identifier: GPL-3.0-or-later
#include "WriterRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace quorvel::fakes {

QList<JobEvent> WriterRun::progress(JobPhase phase) const {
  QList<JobEvent> found;
  for (const JobEvent& event : events) {
    if (event.kind == JobEvent::Kind::progress && event.phase == phase) found.append(event);
  }
  return found;
}

WriterRun runWriter(const std::shared_ptr<StickJob>& writer, const UsbDisk& disk,
                    const std::function<void(const JobEvent&)>& onEachEvent,
                    std::optional<std::chrono::milliseconds> limit) {
  auto run = std::make_shared<WriterRun>();
  // The loop sleeps until an event comes: a busy wait would take a core
  // from the writer on a small machine.
  QEventLoop loop;
  QPointer<QEventLoop> waiting(&loop);
  writer->start(disk, [run, onEachEvent, waiting](const JobEvent& event) {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) run->allOnMainThread = false;
    run->events.append(event);
    if (onEachEvent) onEachEvent(event);
    if (event.isFinal() && waiting) waiting->quit();
  });
  if (limit) QTimer::singleShot(*limit, &loop, &QEventLoop::quit);  // a hung writer fails the test
  if (run->events.isEmpty() || !run->events.last().isFinal()) loop.exec();
  // Anything after the final event would be a fault; give it a moment to show.
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  return *run;
}

}  // namespace quorvel::fakes
