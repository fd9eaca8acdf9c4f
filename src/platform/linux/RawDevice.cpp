// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RawDevice.h"
#include "platform/SystemMounts.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include <vector>

namespace quorvel::platform {

bool bypassCache(int descriptor) {
  // F_SETFL replaces the whole set of status flags, so the present ones are read first and
  // O_DIRECT is added to them.
  const int flags = fcntl(descriptor, F_GETFL);
  return flags != -1 && fcntl(descriptor, F_SETFL, flags | O_DIRECT) != -1;
}

bool useCache(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  return flags != -1 && fcntl(descriptor, F_SETFL, flags & ~O_DIRECT) != -1;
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

namespace {

// The block device a volume served from user space (FUSE) reads and writes,
// as the mount table names its source; absent for the kernel's own.
std::optional<QByteArray> servedDevice(const char* path) {
  QFile table(QStringLiteral("/proc/self/mountinfo"));
  if (!table.open(QIODevice::ReadOnly)) return std::nullopt;
  std::optional<QByteArray> source;
  // The last mount at the point is the one in force.
  for (const QByteArray& line : table.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype dash = fields.indexOf("-");
    if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size()) continue;
    if (unescapeMountField(fields[4].toStdString()) != path) continue;
    const QByteArray device = QByteArray::fromStdString(unescapeMountField(fields[dash + 2].toStdString()));
    source = fields[dash + 1].startsWith("fuse") && device.startsWith("/dev/") ? std::optional(device) : std::nullopt;
  }
  return source;
}

}  // namespace

int syncVolume(const char* path) {
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 0;
  const int error = ::syncfs(folder) == 0 ? 0 : errno;
  ::close(folder);
  // A volume served from user space wrote into its device's cache, which
  // syncfs doesn't reach: that one device is flushed and its cache dropped
  // (BLKFLSBUF), so that the check reads back what the stick holds. What
  // the stick refused shows there.
  if (const auto device = servedDevice(path)) {
    const int served = ::open(device->constData(), O_RDONLY | O_CLOEXEC);
    if (served >= 0) {
      if (::ioctl(served, BLKFLSBUF, 0) != 0) ::fsync(served);
      ::close(served);
    }
  }
  return error;
}

namespace {

// The first sector of the partition numbered `device`, in 512-byte units; 0 for a whole disk.
long long partitionStart(dev_t device) {
  QFile start(QStringLiteral("/sys/dev/block/%1:%2/start").arg(major(device)).arg(minor(device)));
  if (!start.open(QIODevice::ReadOnly)) return 0;
  return start.readAll().trimmed().toLongLong();
}

}  // namespace

std::optional<DiskSpan> diskSpanOf(const char* path) {
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  struct stat status {};
  long long first = -1, end = -1;
  // The extents a batch at a time, until the kernel marks the last.
  constexpr unsigned batch = 64;
  std::vector<char> buffer(sizeof(fiemap) + batch * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(buffer.data());
  unsigned long long from = 0;
  bool last = ::fstat(file, &status) != 0;
  while (!last) {
    std::fill(buffer.begin(), buffer.end(), 0);
    map->fm_start = from;
    map->fm_length = FIEMAP_MAX_OFFSET - from;
    map->fm_extent_count = batch;
    if (::ioctl(file, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) break;
    for (unsigned index = 0; index < map->fm_mapped_extents; ++index) {
      const fiemap_extent& extent = map->fm_extents[index];
      last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST) != 0;
      from = extent.fe_logical + extent.fe_length;
      // Not yet placed, or placed where the device's offsets don't tell.
      if (extent.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_ENCODED)) continue;
      const auto physical = static_cast<long long>(extent.fe_physical);
      const auto length = static_cast<long long>(extent.fe_length);
      first = first < 0 ? physical : std::min(first, physical);
      end = std::max(end, physical + length);
    }
  }
  ::close(file);
  if (first < 0) return std::nullopt;
  const long long base = partitionStart(status.st_dev) * 512;
  return DiskSpan{base + first, end - first};
}

}  // namespace quorvel::platform
