// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/StickJob.h"

#include <functional>
#include <memory>
#include <vector>

namespace quorvel::platform {
class SleepInhibitor;
}

namespace quorvel::app {

// The window's running jobs, one stick or several, from the confirmed start
// to the last final event: it holds them, keeps the computer awake for
// their reason, shows their progress on the launcher (the slowest stick's,
// as the window's bars show it), and hands every event, with which stick's
// it is, to whoever shows it. Events arrive on the main thread. Destroyed
// early, it shows nothing more; the jobs still end.
class JobSession {
public:
  using Show = std::function<void(std::size_t stick, const JobEvent& event)>;

  JobSession(std::vector<std::shared_ptr<StickJob>> jobs, Show show);
  ~JobSession();
  JobSession(const JobSession&) = delete;
  JobSession& operator=(const JobSession&) = delete;

  // Starts job `i` on `disks[i]`.
  void start(const std::vector<UsbDisk>& disks);
  // Asks every job to stop; each one's final event says how far it got.
  void stop();
  // Whether any job has yet to send its final event.
  bool isRunning() const;

private:
  struct Shared;
  // Held for the whole session: the computer stays awake.
  std::unique_ptr<platform::SleepInhibitor> awake_;
  std::shared_ptr<Shared> shared_;
  std::vector<std::shared_ptr<StickJob>> jobs_;
};

}  // namespace quorvel::app
