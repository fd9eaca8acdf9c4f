// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DiskClaimTarget.h"

#include "platform/Locations.h"

#include <QRegularExpression>

namespace quorvel::platform {

std::optional<QString> claimPath(const QString& diskIdentifier) {
  // diskseq: from 1, never reused while the system runs.
  static const QRegularExpression disk(QRegularExpression::anchoredPattern(QStringLiteral("disk[1-9][0-9]{0,18}")));
  if (!disk.match(diskIdentifier).hasMatch()) return std::nullopt;
  return locations().claimRoot + u'/' + diskIdentifier;
}

}  // namespace quorvel::platform
