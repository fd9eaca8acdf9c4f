// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/StickJob.h"
#include "core/jobs/WriteJobs.h"

#include <QList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace quorvel::fakes {

// A writer that touches no disk: its job sends the progress events it was
// given, then waits until the test ends it (or a stop does), so that the
// window shows a write that lasts exactly as long as the test wants.
class ScriptedWriter : public StickJob {
public:
  // The job's own body instead, for writers that send as they go.
  using Script = std::function<JobEvent(const Send& send, const std::function<bool()>& stopped)>;

  explicit ScriptedWriter(QList<JobEvent> progress = {});
  explicit ScriptedWriter(Script script);

  // Ends a waiting job with `final`.
  void end(const JobEvent& final);

  // The job it plays (a raw write unless told), as the table knows it.
  JobKind kind() const override { return kind_; }
  void play(JobKind kind) { kind_ = kind; }

protected:
  JobEvent run(const UsbDisk& disk, const Send& send) override;

private:
  JobKind kind_ = JobKind::writeImage;
  QList<JobEvent> progress_;
  Script script_;
  std::mutex endLock_;
  std::condition_variable ended_;
  std::optional<JobEvent> final_;
};

// A window's source of writers that makes each plan's jobs with `make`, one
// call for each of its sticks.
inline std::function<std::variant<WriteJobs, ImageFailure>(const WritePlan&)> eachStick(
    std::function<std::shared_ptr<StickJob>(const WritePlan&)> make) {
  return [make = std::move(make)](const WritePlan& plan) -> std::variant<WriteJobs, ImageFailure> {
    WriteJobs jobs;
    for (qsizetype stick = 0; stick < plan.disks.size(); ++stick) jobs.jobs.push_back(make(plan));
    return jobs;
  };
}

}  // namespace quorvel::fakes
