// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/downloads/CacheSettings.h"

#include <QSettings>

namespace quorvel {

CachePolicy savedCachePolicy() {
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
  CachePolicy policy;
  policy.enabled = settings.value(QStringLiteral("downloads/keep"), policy.enabled).toBool();
  policy.cap = settings.value(QStringLiteral("downloads/capBytes"), policy.cap).toLongLong();
  return policy;
}

void saveCachePolicy(const CachePolicy& policy) {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
  settings.setValue(QStringLiteral("downloads/keep"), policy.enabled);
  settings.setValue(QStringLiteral("downloads/capBytes"), policy.cap);
}

}  // namespace quorvel
