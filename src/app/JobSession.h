// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/StickJob.h"

#include <functional>
#include <memory>

namespace quorvel::platform {
class SleepInhibitor;
}

namespace quorvel::app {

// One running write, from the confirmed start to its final event: it holds
// the writer, times each phase (the speed shown is per phase) and hands every
// event, with its phase's time, to whoever shows it. Events arrive on the
// main thread. Destroyed early, it shows nothing more; the job still ends.
class JobSession {
public:
  using Show = std::function<void(const JobEvent& event, double phaseSeconds)>;

  JobSession(std::shared_ptr<StickJob> writer, Show show);
  ~JobSession();
  JobSession(const JobSession&) = delete;
  JobSession& operator=(const JobSession&) = delete;

  void start(const QUrl& image, const UsbDisk& disk);
  // Asks the writer to stop; its final event says how far it got.
  void stop();
  // After a failed end: the stick itself failed (see StickJob).
  bool stickSuspected() const { return writer_->stickSuspected(); }
  std::optional<StickRegion> failedRegion() const { return writer_->failedRegion(); }
  // After the end: the image file's SHA-256 as the writer read it, if it did.

private:
  struct Shared;
  // Held for the whole write: the computer stays awake.
  std::unique_ptr<platform::SleepInhibitor> awake_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<StickJob> writer_;
};

}  // namespace quorvel::app
