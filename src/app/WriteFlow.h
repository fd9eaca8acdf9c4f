// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "core/images/ImageInfo.h"
#include "core/checksums/PublisherCheck.h"
#include "core/jobs/StickJob.h"
#include "core/disks/UsbDisk.h"
#include "core/words/EraseWords.h"

#include <QString>

namespace quorvel::app {

// The confirmations' texts live with the other words (core/words/EraseWords.h).

}  // namespace quorvel::app
