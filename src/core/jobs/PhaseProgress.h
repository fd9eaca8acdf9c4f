// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/StickJob.h"

#include <mutex>

namespace quorvel {

// The Windows writer's progress through one phase ("write" or "verify"):
// bytes of completed files plus those done within the current one, sent at
// most every quarter second. Files and the splitter's output both report
// through it, from whichever thread reads them, so it takes a lock.
class PhaseProgress {
public:
  PhaseProgress(JobPhase phase, qint64 total, StickJob::Send send)
      : phase_(phase), total_(total), send_(std::move(send)) {}

  // `inFile` bytes of the current file are done.
  void tick(qint64 inFile);
  // The current file is complete; it counts with its listed size.
  void completeFile(qint64 size);

private:
  void sendWhenDue(qint64 done);  // with `lock` held

  std::mutex lock;
  qint64 done_ = 0;
  ProgressTimer timer_;
  const JobPhase phase_;
  const qint64 total_;
  const StickJob::Send send_;
};

}  // namespace quorvel
