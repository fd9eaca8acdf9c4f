// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test-only seam: loop devices, and their partitions, counted as
// external USB sticks in a scanned system. Linked only into test helpers.
#include "BlockDevices.h"

namespace quorvel::diskutil {

// `loops`: one name (loop7) or several, comma-separated (loop3,loop4).
inline void presentAsStick(System& system, const QString& loops) {
  const QStringList names = loops.split(u',');
  for (BlockDevice& device : system.devices) {
    if (!names.contains(device.name) && !names.contains(device.parent)) continue;
    device.external = true;
    device.isVirtual = false;
    device.removable = true;
    device.bus = QStringLiteral("USB");
    device.mediaName = QStringLiteral("Test Stick");
  }
}

}  // namespace quorvel::diskutil
