// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/downloads/CacheSettings.h"

#include <QSettings>

namespace quorvel {

namespace {

// Carries the cache policy between Qt settings and `CachePolicy`: the functions that take a
// QSettings do the work, the other two hand them the user's own file. Only `enabled` and `cap` are
// stored, so `spare` has its default after each load.
const QString keepKey = QStringLiteral("downloads/keep");
const QString capKey = QStringLiteral("downloads/capBytes");

QSettings settingsFile() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
}

}  // namespace

CachePolicy cachePolicyFrom(const QSettings& settings) {
  CachePolicy policy;
  policy.enabled = settings.value(keepKey, policy.enabled).toBool();
  bool number = false;
  const qint64 cap = settings.value(capKey).toLongLong(&number);
  // An unset key, text that is no number or a negative cap leaves the default. 0 is accepted, and
  // `mayKeep` then refuses whatever is larger than 0 bytes.
  if (number && cap >= 0) policy.cap = cap;
  return policy;
}

void saveCachePolicy(QSettings& settings, const CachePolicy& policy) {
  settings.setValue(keepKey, policy.enabled);
  settings.setValue(capKey, policy.cap);
}

CachePolicy savedCachePolicy() { return cachePolicyFrom(settingsFile()); }

void saveCachePolicy(const CachePolicy& policy) {
  QSettings settings = settingsFile();
  saveCachePolicy(settings, policy);
}

}  // namespace quorvel
