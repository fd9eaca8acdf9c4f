// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Queues.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <vector>

using namespace quorvel::platform;
using namespace std::chrono_literals;

namespace {

// Spins the main event loop until `done` or a generous limit.
bool runMainLoopUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  // The condition is asked first, so one already met handles no events at all.
  while (!done() && clock.elapsed() < 20'000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asked once more, so a condition met in the last pass counts even if the time ran out with it.
  return done();
}

}  // namespace

TEST(Queues, MainThreadJobsRunInOrderOnTheMainThread) {
  // Needs no lock: the jobs that fill it run on the main thread, which also reads it, and
  // allOnMain checks that they do.
  std::vector<int> order;
  std::atomic<bool> allOnMain = true;
  std::atomic<int> finished = 0;
  runInBackground(Priority::userInitiated, [&] {
    for (int index = 0; index < 50; ++index) {
      // index is copied because the loop may have moved on before the main thread gets to the job.
      runOnMain([&, index] {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) allOnMain = false;
        order.push_back(index);
        ++finished;
      });
    }
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return finished == 50; }));
  EXPECT_TRUE(allOnMain);
  for (int index = 0; index < 50; ++index) EXPECT_EQ(order[index], index);
}

TEST(Queues, BlockedBackgroundJobsNeverDelayAnother) {
  // More blocked jobs than cores and than any fixed small pool.
  constexpr int blocked = 16;
  // The jobs wait here until the single count_down, which lets them all go together.
  std::latch release(1);
  std::atomic<int> started = 0;
  std::atomic<int> finished = 0;
  for (int index = 0; index < blocked; ++index) {
    // Odd jobs are utility and even ones userInitiated, so each priority has 8 blocked jobs.
    runInBackground(index % 2 ? Priority::utility : Priority::userInitiated, [&] {
      ++started;
      release.wait();
      ++finished;
    });
  }
  // All of them run at once, and one more still gets a thread at once.
  EXPECT_TRUE(runMainLoopUntil([&] { return started == blocked; }));
  std::atomic<bool> ranWhileOthersBlocked = false;
  runInBackground(Priority::utility, [&] { ranWhileOthersBlocked = true; });
  EXPECT_TRUE(runMainLoopUntil([&] { return ranWhileOthersBlocked.load(); }));
  // The jobs hold references to this test's locals, so they must be released and counted before it
  // returns. The checks above are EXPECT, not ASSERT, so a failed one still gets this far.
  release.count_down();
  EXPECT_TRUE(runMainLoopUntil([&] { return finished == blocked; }));
}

TEST(Queues, DelayedJobsRunOnTheMainThreadAfterTheirDelay) {
  QElapsedTimer clock;
  clock.start();
  // -1 stands for not run yet, as an elapsed time is 0 or more.
  std::atomic<qint64> ranAfter = -1;
  std::atomic<bool> onMain = false;
  runInBackground(Priority::utility, [&] {
    runOnMainAfter(150ms, [&] {
      // Stored before ranAfter, whose change ends the wait, so onMain is settled by the time it is
      // checked.
      onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
      ranAfter = clock.elapsed();
    });
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return ranAfter >= 0; }));
  // The clock started before the delay was asked for, so time spent queueing can only add to the
  // 150 ms.
  EXPECT_GE(ranAfter, 150);
  EXPECT_TRUE(onMain);
}
