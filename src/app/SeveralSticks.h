// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/disks/UsbDisk.h"
#include "core/jobs/WriteJobs.h"
#include "core/jobs/WritePlan.h"
#include "core/words/JobWatch.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QWidget;

namespace quorvel::app {

class JobSession;

// One image written to several sticks at once from the window: one session
// for all of them (kept awake, the launcher's bar), each stick its own job,
// watch and row (its name, a bar, its status), each outcome shown in its row.
class SeveralSticks {
public:
  // `rows`: the window's place for the sticks' rows, emptied and filled here.
  // `ended`: once every stick's job has ended, with how many finished.
  SeveralSticks(QWidget* rows, std::function<void(int finished, int all)> ended);
  ~SeveralSticks();
  SeveralSticks(const SeveralSticks&) = delete;
  SeveralSticks& operator=(const SeveralSticks&) = delete;

  // `made`: the plan's jobs, one for each of its sticks.
  void start(const WritePlan& plan, WriteJobs made);
  // Every stick's job asked to stop; each row then says how far it got.
  void stop();
  bool isRunning() const { return running > 0; }

private:
  struct Row {
    UsbDisk disk;
    JobWatch watch;
    QLabel* status = nullptr;
    QProgressBar* bar = nullptr;
    bool ended = false;
  };
  void see(Row& row, const JobEvent& event);

  QPointer<QWidget> rows;
  std::function<void(int, int)> ended;
  std::vector<std::unique_ptr<Row>> sticks;
  std::unique_ptr<JobSession> session;
  std::shared_ptr<SharedImage> shared;
  int running = 0;
  int finished = 0;
};

}  // namespace quorvel::app
