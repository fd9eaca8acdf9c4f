// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test-only seam: one loop device, and its partitions, counted as an
// external USB stick in a scanned system. Linked only into test helpers.
#include "BlockDevices.h"

namespace quorvel::diskutil {

inline void presentAsStick(System& system, const QString& loop) {
  for (BlockDevice& device : system.devices) {
    if (device.name != loop && device.parent != loop) continue;
    device.external = true;
    device.isVirtual = false;
    device.removable = true;
    device.bus = QStringLiteral("USB");
    device.mediaName = QStringLiteral("Test Stick");
  }
}

}  // namespace quorvel::diskutil
