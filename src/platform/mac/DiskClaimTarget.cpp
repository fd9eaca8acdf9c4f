// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DiskClaimTarget.h"

#include "platform/Locations.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {

// A device node is the administrator's to open: the claim is a lock file in
// a folder every user shares, opened so that nothing planted there can make
// it hang (a FIFO) or follow elsewhere (a link), and only a regular file counts.
ClaimTarget openClaimTarget(const QString& diskIdentifier) {
  const QString path = locations().claimRoot + QStringLiteral("/quorvel-") + diskIdentifier + QStringLiteral(".lock");
  const QByteArray encoded = QFile::encodeName(path);
  int descriptor = ::open(encoded.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  // Made by another user: open it as it is.
  if (descriptor < 0 && errno == EACCES) descriptor = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return {ClaimTarget::Kind::failed, -1, errno};
  struct stat status{};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return {ClaimTarget::Kind::failed, -1, EINVAL};
  }
  return {ClaimTarget::Kind::opened, descriptor, 0};
}

}  // namespace quorvel::platform
