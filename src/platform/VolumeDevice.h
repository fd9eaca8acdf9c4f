// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorvel::platform {

// The device that holds the volume mounted at `mountPoint`, opened
// read-only, and where that device begins on its whole disk, in bytes.
// Linux: the mount table's source (a FUSE server's too), sysfs's start;
// macOS: statfs's device, DKIOCGETBASE. `descriptor` is -1 when it can't be
// opened (a user who may not read the disk's devices); the caller closes it.
struct VolumeDevice {
  int descriptor = -1;
  long long start = 0;
};
VolumeDevice openVolumeDevice(const char* mountPoint);

}  // namespace quorvel::platform
