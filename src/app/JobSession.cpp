// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/JobSession.h"

#include "core/words/JobWords.h"
#include "core/words/Localization.h"
#include "platform/DesktopSession.h"

#include <QElapsedTimer>

#include <optional>

namespace quorvel::app {

// What the job's callback shares with the session; it may outlive it.
struct JobSession::Shared {
  Show show;
  std::optional<JobPhase> phase;
  QElapsedTimer started;
};

JobSession::JobSession(std::shared_ptr<StickJob> job, Show show)
    : shared_(std::make_shared<Shared>()), job_(std::move(job)), kind_(job_->kind()) {
  shared_->show = std::move(show);
}

JobSession::~JobSession() {
  shared_->show = nullptr;
  platform::showLauncherProgress(std::nullopt);
}

void JobSession::start(const QUrl& image, const UsbDisk& disk) {
  shared_->started.start();
  awake_ = std::make_unique<platform::SleepInhibitor>(L(traitsOf(kind_).keepAwake));
  platform::showLauncherProgress(0.0);
  job_->setConsentPrompt(consentPrompt(disk));
  job_->start(image, disk, [shared = shared_, kind = kind_](const JobEvent& event) {
    if (event.kind == JobEvent::Kind::progress && event.phase != shared->phase) {
      shared->phase = event.phase;
      shared->started.restart();
    }
    // The task bar shows what the window's bar shows.
    if (event.kind == JobEvent::Kind::progress) platform::showLauncherProgress(barFraction(kind, event));
    // A copy: showing the final event may end the session, and with it `show`.
    const Show show = shared->show;
    if (show) show(event, static_cast<double>(shared->started.nsecsElapsed()) / 1e9);
  });
}

void JobSession::stop() { job_->cancel(); }

}  // namespace quorvel::app
