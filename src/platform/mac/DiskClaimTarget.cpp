// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DiskClaimTarget.h"

#include "platform/Locations.h"

#include <QRegularExpression>

namespace quorvel::platform {

// authopen can create a file but no folder: the claims lie in the system's
// own run folder, which only root (and the daemon group) may write.
std::optional<QString> claimPath(const QString& diskIdentifier) {
  static const QRegularExpression disk(QRegularExpression::anchoredPattern(QStringLiteral("disk(0|[1-9][0-9]{0,8})")));
  if (!disk.match(diskIdentifier).hasMatch()) return std::nullopt;
  return locations().claimRoot + QStringLiteral("/org.quorvel.claim.") + diskIdentifier;
}

}  // namespace quorvel::platform
