// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RawDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quorvel::platform {

bool bypassCache(int descriptor) {
  // F_SETFL replaces the whole set of status flags, so the present ones are read first and
  // O_DIRECT is added to them.
  const int flags = fcntl(descriptor, F_GETFL);
  return flags != -1 && fcntl(descriptor, F_SETFL, flags | O_DIRECT) != -1;
}

// The flush comes before the advice because POSIX_FADV_DONTNEED leaves dirty pages in the cache.
void dropCachedPages(const char* path) {
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
  ::fdatasync(file);
  ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
  ::close(file);
}

int openUncached(const char* path) {
  const int direct = ::open(path, O_RDONLY | O_CLOEXEC | O_DIRECT);
  // EINVAL is how open refuses O_DIRECT on a file system without it; any other error goes straight
  // back as -1.
  if (direct >= 0 || errno != EINVAL) return direct;
  dropCachedPages(path);
  return ::open(path, O_RDONLY | O_CLOEXEC);
}

long long logicalBlockSize(int descriptor) {
  int size = 0;
  return ::ioctl(descriptor, BLKSSZGET, &size) == 0 ? size : 0;
}

int syncVolume(const char* path) {
  ::sync();
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 0;
  // errno is saved before close, which could overwrite it.
  const int error = ::syncfs(folder) == 0 ? 0 : errno;
  ::close(folder);
  return error;
}

}  // namespace quorvel::platform
