// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DiskClaimTarget.h"

#include "platform/Locations.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel::platform {

ClaimTarget openClaimTarget(const QString& diskIdentifier) {
  if (!diskIdentifier.startsWith(QStringLiteral("disk"))) return {ClaimTarget::Kind::gone};
  const QByteArray sequence = diskIdentifier.mid(4).toLatin1();
  const QDir root(locations().claimRoot);
  // The kernel's folders: one per block device, each whole disk with its
  // diskseq, never reused while the system runs.
  for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString folder = root.filePath(name);
    if (QFile::exists(folder + QStringLiteral("/partition"))) continue;
    QFile diskseq(folder + QStringLiteral("/diskseq"));
    if (!diskseq.open(QIODevice::ReadOnly) || diskseq.readAll().trimmed() != sequence) continue;
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return {ClaimTarget::Kind::failed, -1, errno};
    return {ClaimTarget::Kind::opened, descriptor, 0};
  }
  return {ClaimTarget::Kind::gone};
}

}  // namespace quorvel::platform
