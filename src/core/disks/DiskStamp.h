// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <optional>

namespace quorvel::Disks {

// A fingerprint of what a listing rests on (the kernel's partition, mount
// and swap tables, the folder udev rewrites on every device event), so an
// idle window can leave the disk tool alone while nothing changed. Reads a
// few small files: cheap enough for the main thread. Absent where the
// platform names no such sources: then every listing is made.
std::optional<QByteArray> stateStamp();

}  // namespace quorvel::Disks
