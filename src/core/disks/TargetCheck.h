// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/disks/UsbDisk.h"

#include <QString>

#include <optional>

namespace quorvel {

// Asks the disk tool about `disk` once more, just before a writer touches it:
// absent when it may be written; otherwise the message for the user. Blocks.
std::optional<QString> checkTarget(const UsbDisk& disk);

// A stick that refuses writes: its lock switch, or the system's read-only flag.
QString writeProtectedText();

}  // namespace quorvel
