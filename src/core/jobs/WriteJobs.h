// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/SharedImage.h"
#include "core/jobs/StickJob.h"
#include "core/jobs/WritePlan.h"

#include <memory>
#include <variant>
#include <vector>

namespace quorvel {

// A plan's jobs: one per stick, in the plan's order, each given all it is to
// do when made. Several raw writes share one read of the image (`shared`,
// null otherwise) and one pick of what of it to write.
struct WriteJobs {
  std::vector<std::shared_ptr<StickJob>> jobs;
  std::shared_ptr<SharedImage> shared;
};

// The jobs for `plan`, or why the image can't be opened for them.
std::variant<WriteJobs, ImageFailure> jobsFor(const WritePlan& plan);

}  // namespace quorvel
