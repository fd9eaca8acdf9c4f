// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/StickJob.h"

#include <functional>
#include <memory>

namespace quorvel::platform {
class SleepInhibitor;
}

namespace quorvel::app {

// One running job on a stick, from the confirmed start to its final event:
// it holds the job, keeps the computer awake for the job's own reason, times
// each phase (the speed shown is per phase), shows the job's progress on the
// launcher as the window's bar shows it, and hands every event, with its
// phase's time, to whoever shows it. Events arrive on the main thread.
// Destroyed early, it shows nothing more; the job still ends.
class JobSession {
public:
  using Show = std::function<void(const JobEvent& event, double phaseSeconds)>;

  JobSession(std::shared_ptr<StickJob> job, Show show);
  ~JobSession();
  JobSession(const JobSession&) = delete;
  JobSession& operator=(const JobSession&) = delete;

  void start(const QUrl& image, const UsbDisk& disk);
  // Asks the job to stop; its final event says how far it got.
  void stop();
  JobKind kind() const { return kind_; }
  const StickJob& job() const { return *job_; }

private:
  struct Shared;
  // Held for the whole job: the computer stays awake.
  std::unique_ptr<platform::SleepInhibitor> awake_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<StickJob> job_;
  JobKind kind_;
};

}  // namespace quorvel::app
