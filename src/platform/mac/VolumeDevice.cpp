// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/VolumeDevice.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/disk.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#ifndef DKIOCGETBASE
#define DKIOCGETBASE _IOR('d', 73, uint64_t)  // where a partition's media begins on its disk
#endif

namespace quorvel::platform {

VolumeDevice openVolumeDevice(const char* mountPoint) {
  struct statfs volume {};
  if (::statfs(mountPoint, &volume) != 0) return {};
  const int descriptor = ::open(volume.f_mntfromname, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return {};
  uint64_t base = 0;
  // A descriptor is of no use without the partition's base, so it is closed here, and the caller
  // gets the same empty result as after a failed statfs or open.
  if (::ioctl(descriptor, DKIOCGETBASE, &base) != 0) {
    ::close(descriptor);
    return {};
  }
  // The descriptor stays open and is now the caller's to close.
  return {descriptor, static_cast<long long>(base)};
}

}  // namespace quorvel::platform
