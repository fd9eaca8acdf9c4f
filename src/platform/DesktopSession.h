// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a long job tells the desktop: keep awake, show progress on the
// launcher, announce the end. Each call returns at once (the desktop's
// services are asked without waiting); a service that isn't there is
// reported once through the diagnostics and otherwise left alone.
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel::platform {

// Where the desktop calls report what didn't work (the log); nowhere until set.
void setDesktopDiagnostics(std::function<void(const QString&)> report);

// Keeps the computer from sleeping or idling into a lock while it lives:
// logind's inhibitor (the desktop portal's inside a sandbox); on macOS a
// power-management assertion. Released when it is destroyed, whenever the
// service's answer comes.
class SleepInhibitor {
public:
  explicit SleepInhibitor(const QString& why);
  ~SleepInhibitor();
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  struct State;

private:
  std::shared_ptr<State> state_;
};

// The fraction (0…1) of the running job on the application's launcher or
// task-bar entry; absent takes it away.
void showLauncherProgress(std::optional<double> fraction);

// A desktop notification; `clicked` runs on the main thread when the user
// clicks it.
void notify(const QString& title, const QString& body, std::function<void()> clicked);

}  // namespace quorvel::platform
