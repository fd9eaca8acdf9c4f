// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/checksums/FileDigest.h"

#include "core/system/AlignedBuffer.h"
#include "core/system/FileDescriptor.h"
#include "core/checksums/RunningDigest.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace quorvel {

namespace {

// Hashes a regular file in one pass: each block read goes from one reused buffer into a
// RunningDigest, then the callback hears the progress and may end the pass. A digest comes back
// only once a read reports the end of the file.
constexpr qint64 chunk = 4 * 1024 * 1024;

}  // namespace

std::optional<QByteArray> fileDigest(const QString& path, DigestAlgorithm algorithm,
                                     const std::function<bool(qint64, qint64)>& going) {
  FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
  struct stat status{};
  if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  RunningDigest digest(algorithm);
  AlignedBuffer buffer(chunk);
  // Taken once and used only for progress: a file that grows meanwhile is hashed to its new end,
  // so `done` can pass `total`.
  const qint64 total = status.st_size;
  qint64 done = 0;
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer.data(), static_cast<size_t>(chunk));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    digest.add(buffer.data(), got);
    done += got;
    if (!going(done, total)) return std::nullopt;
  }
  return digest.finishHex();
}

}  // namespace quorvel
