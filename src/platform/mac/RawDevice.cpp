// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RawDevice.h"

#include <fcntl.h>
#include <sys/disk.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quorvel::platform {

bool bypassCache(int descriptor) { return fcntl(descriptor, F_NOCACHE, 1) != -1; }
bool useCache(int descriptor) { return fcntl(descriptor, F_NOCACHE, 0) != -1; }

void dropCachedPages(const char* path) {
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
  ::fcntl(file, F_NOCACHE, 1);
  ::close(file);
}

// The caller owns the returned descriptor and closes it; a negative value means the open failed.
int openUncached(const char* path) {
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file >= 0) ::fcntl(file, F_NOCACHE, 1);
  return file;
}

// Gives 0 when the ioctl fails, so check it before dividing.
long long logicalBlockSize(int descriptor) {
  uint32_t size = 0;
  return ::ioctl(descriptor, DKIOCGETBLOCKSIZE, &size) == 0 ? size : 0;
}

int syncVolume(const char* path) { return ::sync_volume_np(path, SYNC_VOLUME_FULLSYNC | SYNC_VOLUME_WAIT); }

// The extents' offsets (F_LOG2PHYS_EXT) are the volume's; where the volume
// starts on its disk isn't told without IOKit, so no span is named.
std::optional<DiskSpan> diskSpanOf(const char*) { return std::nullopt; }

}  // namespace quorvel::platform
