// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/disks/UsbDisk.h"
#include "core/jobs/JobOutcome.h"

#include <QString>

#include <optional>

namespace quorvel {

// Asks the disk tool about `disk` once more, just before a writer touches it:
// absent when it may be written; otherwise why not. Blocks.
std::optional<JobFailure> checkTarget(const UsbDisk& disk);

}  // namespace quorvel
