// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WriteSession.h"

#include "core/Localization.h"
#include "platform/DesktopSession.h"

#include <QElapsedTimer>

#include <optional>

namespace quorvel::app {

// What the writer's callback shares with the session; it may outlive it.
struct WriteSession::Shared {
  Show show;
  std::optional<WritePhase> phase;
  QElapsedTimer started;
};

WriteSession::WriteSession(std::shared_ptr<StickWriter> writer, Show show)
    : shared_(std::make_shared<Shared>()), writer_(std::move(writer)) {
  shared_->show = std::move(show);
}

WriteSession::~WriteSession() {
  shared_->show = nullptr;
  platform::showLauncherProgress(std::nullopt);
}

void WriteSession::start(const QUrl& image, const UsbDisk& disk) {
  shared_->started.start();
  awake_ = std::make_unique<platform::SleepInhibitor>(L("Writing a USB stick"));
  platform::showLauncherProgress(0.0);
  writer_->start(image, disk, [shared = shared_](const WriterEvent& event) {
    if (event.kind == WriterEvent::Kind::progress && event.phase != shared->phase) {
      shared->phase = event.phase;
      shared->started.restart();
    }
    // The task bar shows what the window's bar shows.
    if (event.kind == WriterEvent::Kind::progress && event.total > 0)
      platform::showLauncherProgress(static_cast<double>(event.done) / static_cast<double>(event.total));
    // A copy: showing the final event may end the session, and with it `show`.
    const Show show = shared->show;
    if (show) show(event, static_cast<double>(shared->started.nsecsElapsed()) / 1e9);
  });
}

void WriteSession::stop() { writer_->cancel(); }

}  // namespace quorvel::app
