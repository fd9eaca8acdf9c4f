/*
 * Keeps reads and writes of disks and files away from the system's page cache, and asks a device
 * for its block size and a volume to flush. Each function picks the macOS or Linux call at compile
 * time.
 */
#include "platform/RawDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#if defined(__APPLE__)
#include <sys/disk.h>
#else
#include <linux/fs.h>
#endif

namespace quorvel::platform {

bool bypassCache(int descriptor) {
#if defined(__APPLE__)
  return fcntl(descriptor, F_NOCACHE, 1) != -1;
#else
  const int flags = fcntl(descriptor, F_GETFL);
  // F_SETFL replaces the whole set of status flags, so the present ones are read first and kept.
  return flags != -1 && fcntl(descriptor, F_SETFL, flags | O_DIRECT) != -1;
#endif
}

}  // namespace quorvel::platform

namespace quorvel::platform {

// On Linux the data is synced first, because the advice to drop pages leaves unwritten ones in the
// cache.
void dropCachedPages(const char* path) {
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
#if defined(__APPLE__)
  ::fcntl(file, F_NOCACHE, 1);
#else
  ::fdatasync(file);
  ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
#endif
  ::close(file);
}

int openUncached(const char* path) {
#if defined(__APPLE__)
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file >= 0) ::fcntl(file, F_NOCACHE, 1);
  return file;
#else
  const int direct = ::open(path, O_RDONLY | O_CLOEXEC | O_DIRECT);
  // EINVAL is how a file system without direct reads refuses O_DIRECT; only then is an ordinary
  // open tried, after dropping the cached pages.
  if (direct >= 0 || errno != EINVAL) return direct;
  dropCachedPages(path);
  return ::open(path, O_RDONLY | O_CLOEXEC);
#endif
}

long long logicalBlockSize(int descriptor) {
#if defined(__APPLE__)
  uint32_t size = 0;
  return ::ioctl(descriptor, DKIOCGETBLOCKSIZE, &size) == 0 ? size : 0;
#else
  int size = 0;
  return ::ioctl(descriptor, BLKSSZGET, &size) == 0 ? size : 0;
#endif
}

int syncVolume(const char* path) {
  ::sync();
#if defined(__linux__)
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 0;
  const int error = ::syncfs(folder) == 0 ? 0 : errno;
  ::close(folder);
  return error;
#else
  (void)path;
  return 0;
#endif
}

}  // namespace quorvel::platform
