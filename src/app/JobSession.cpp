// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/JobSession.h"

#include "core/words/JobWords.h"
#include "core/words/Localization.h"
#include "platform/DesktopSession.h"

#include <algorithm>

namespace quorvel::app {

// What the jobs' callbacks share with the session; it may outlive it.
struct JobSession::Shared {
  Show show;
  std::vector<double> fractions;  // each stick's bar
  std::vector<bool> ended;
};

JobSession::JobSession(std::vector<std::shared_ptr<StickJob>> jobs, Show show)
    : shared_(std::make_shared<Shared>()), jobs_(std::move(jobs)) {
  shared_->show = std::move(show);
  shared_->fractions.assign(jobs_.size(), 0.0);
  shared_->ended.assign(jobs_.size(), false);
}

JobSession::~JobSession() {
  shared_->show = nullptr;
  platform::showLauncherProgress(std::nullopt);
}

bool JobSession::isRunning() const {
  return std::find(shared_->ended.begin(), shared_->ended.end(), false) != shared_->ended.end();
}

void JobSession::start(const std::vector<UsbDisk>& disks) {
  if (jobs_.empty()) return;
  awake_ = std::make_unique<platform::SleepInhibitor>(L(traitsOf(jobs_.front()->kind()).keepAwake));
  platform::showLauncherProgress(0.0);
  for (std::size_t stick = 0; stick < jobs_.size(); ++stick) {
    const auto& job = jobs_[stick];
    job->setConsentPrompt(consentPrompt(disks[stick]));
    job->start(disks[stick], [shared = shared_, kind = job->kind(), stick](const JobEvent& event) {
      if (event.isFinal()) shared->ended[stick] = true;
      // The task bar shows the stick furthest behind.
      else shared->fractions[stick] = barFraction(kind, event);
      if (!event.isFinal()) {
        double slowest = 1.0;
        for (std::size_t each = 0; each < shared->fractions.size(); ++each)
          if (!shared->ended[each]) slowest = std::min(slowest, shared->fractions[each]);
        platform::showLauncherProgress(slowest);
      }
      // A copy: showing the final event may end the session, and with it `show`.
      const Show show = shared->show;
      if (show) show(stick, event);
    });
  }
}

void JobSession::stop() {
  for (const auto& job : jobs_) job->cancel();
}

}  // namespace quorvel::app
