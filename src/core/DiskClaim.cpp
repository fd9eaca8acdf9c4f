// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DiskClaim.h"

#include "platform/Locations.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvel {

DiskClaim::DiskClaim(const QString& diskIdentifier) {
  const QString path = platform::locations().lockDirectory + QStringLiteral("/quorvel-") + diskIdentifier + QStringLiteral(".lock");
  // The folder is everyone's: never follow a link planted there. Read-only
  // is enough for a lock, so a file another user created serves as well.
  const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (file < 0) return;
  if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
    ::close(file);
    return;
  }
  descriptor_ = file;
}

DiskClaim::~DiskClaim() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace quorvel
