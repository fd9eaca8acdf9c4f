// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/TimeLeft.h"


#include <cmath>

namespace quorvel {

std::optional<double> TimeLeft::update(const JobEvent& progress, double phaseSeconds) {
  if (progress.kind != JobEvent::Kind::progress) return std::nullopt;
  if (progress.phase != phase_) {
    // A new phase runs at its own rate: the estimate starts over.
    phase_ = progress.phase;
    smoothed_.reset();
  }
  if (progress.phase == JobPhase::erase || progress.total <= 0 || progress.done <= 0 ||
      phaseSeconds < settlingSeconds)
    return std::nullopt;
  const double rate = static_cast<double>(progress.done) / phaseSeconds;
  double left = static_cast<double>(progress.total - progress.done) / rate;
  // The check reads it all back, at about the rate it was written.
  if (progress.phase == JobPhase::write) left += static_cast<double>(progress.total) / rate;
  smoothed_ = smoothed_ ? 0.8 * *smoothed_ + 0.2 * left : left;
  return smoothed_;
}

}  // namespace quorvel
