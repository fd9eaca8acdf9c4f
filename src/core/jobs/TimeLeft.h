// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/JobEvent.h"

#include <QString>

#include <optional>

namespace quorvel {

// How long a write has left, from its progress events: the running phase's
// rate applied to what is left of it, and to the check that reads the whole
// image back after a write phase. Smoothed so it doesn't jump; absent in a
// phase's first seconds, while erasing, and when the total is unknown.
class TimeLeft {
public:
  static constexpr double settlingSeconds = 5.0;

  std::optional<double> update(const JobEvent& progress, double phaseSeconds);

private:
  std::optional<JobPhase> phase_;
  std::optional<double> smoothed_;
};

}  // namespace quorvel
