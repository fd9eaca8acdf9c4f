// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/disks/DiskStamp.h"

#include "platform/Locations.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace quorvel::Disks {

std::optional<QByteArray> stateStamp() {
  const QStringList sources = platform::locations().diskStateSources;
  if (sources.isEmpty()) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const QString& source : sources) {
    hash.addData(QFile::encodeName(source));
    struct stat status {};
    if (::stat(QFile::encodeName(source).constData(), &status) != 0) {
      hash.addData(QByteArrayView("\0missing", 8));
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      // A folder changes its time when an entry is created, renamed or removed.
      const qint64 times[] = {status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_ctim.tv_sec,
                              status.st_ctim.tv_nsec};
      hash.addData(QByteArrayView(reinterpret_cast<const char*>(times), sizeof times));
      continue;
    }
    // The kernel's tables report no size or time: only their text tells.
    QFile file(source);
    if (file.open(QIODevice::ReadOnly)) hash.addData(file.readAll());
    else hash.addData(QByteArrayView("\0unreadable", 11));
  }
  return hash.result();
}

}  // namespace quorvel::Disks
