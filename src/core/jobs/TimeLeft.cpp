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
  const double share = progress.share();
  if (progress.phase == JobPhase::erase || share <= 0 || progress.done <= 0 || phaseSeconds < settlingSeconds)
    return std::nullopt;
  // The rest of the phase at the pace so far (by the file read, where the
  // total isn't known), then the check, which reads it all back at about
  // the rate it was written.
  double left = phaseSeconds * (1 - share) / share;
  if (progress.phase == JobPhase::write) left += phaseSeconds / share;
  smoothed_ = smoothed_ ? 0.8 * *smoothed_ + 0.2 * left : left;
  return smoothed_;
}

}  // namespace quorvel
