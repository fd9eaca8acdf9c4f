// SPDX-License-Identifier: GPL-3.0-or-later
// macOS: a power-management assertion keeps the Mac awake. The Dock's
// progress and Notification Center need the application's Objective-C side,
// which this build doesn't have: there the window's own status and alert
// stay the only word.
#include "platform/DesktopSession.h"

#include <IOKit/pwr_mgt/IOPMLib.h>

namespace quorvel::platform {

namespace {

std::function<void(const QString&)>& diagnostics() {
  static std::function<void(const QString&)> report;
  return report;
}

}  // namespace

void setDesktopDiagnostics(std::function<void(const QString&)> report) { diagnostics() = std::move(report); }

struct SleepInhibitor::State {
  IOPMAssertionID assertion = kIOPMNullAssertionID;
};

SleepInhibitor::SleepInhibitor(const QString& why) : state_(std::make_shared<State>()) {
  const CFStringRef reason = why.toCFString();
  const IOReturn result = IOPMAssertionCreateWithName(kIOPMAssertionTypePreventUserIdleSystemSleep, kIOPMAssertionLevelOn,
                                                      reason, &state_->assertion);
  CFRelease(reason);
  if (result != kIOReturnSuccess && diagnostics()) diagnostics()(QStringLiteral("IOPMAssertionCreateWithName failed"));
}

SleepInhibitor::~SleepInhibitor() {
  if (state_->assertion != kIOPMNullAssertionID) IOPMAssertionRelease(state_->assertion);
}

void showLauncherProgress(std::optional<double>) {}

void notify(const QString&, const QString&, std::function<void()>) {}

}  // namespace quorvel::platform
