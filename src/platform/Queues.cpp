// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Queues.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace quorvel::platform {

namespace {

// A pool that grows instead of queueing: every job gets a thread at once,
// so a writer blocked in a device call can't hold back a disk listing.
QThreadPool& backgroundPool() {
  static QThreadPool* pool = [] {
    auto* created = new QThreadPool;
    created->setMaxThreadCount(4096);
    created->setExpiryTimeout(30'000);
    return created;
  }();
  return *pool;
}

}  // namespace

void runOnMain(std::function<void()> job) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
}

void runInBackground(Priority priority, std::function<void()> job) {
  const auto threadPriority =
      priority == Priority::utility ? QThread::LowPriority : QThread::NormalPriority;
  backgroundPool().start([threadPriority, job = std::move(job)] {
    QThread::currentThread()->setPriority(threadPriority);
    job();
  });
}

bool waitForBackgroundJobs(std::chrono::milliseconds limit) {
  return backgroundPool().waitForDone(static_cast<int>(limit.count()));
}

void runOnMainAfter(std::chrono::milliseconds delay, std::function<void()> job) {
  // The timer must live on the main thread, whichever thread asks.
  runOnMain([delay, job = std::move(job)]() mutable {
    QTimer::singleShot(delay, QCoreApplication::instance(), std::move(job));
  });
}

}  // namespace quorvel::platform
