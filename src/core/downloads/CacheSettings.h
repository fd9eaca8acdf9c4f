// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/downloads/ImageCache.h"

class QSettings;

namespace quorvel {

// What the user allows the cache, as settings keep it (downloads/keep,
// downloads/capBytes), which the window and the command line both follow.
// Unset or unreadable values are the defaults.
CachePolicy cachePolicyFrom(const QSettings& settings);
void saveCachePolicy(QSettings& settings, const CachePolicy& policy);
// The same in Quorvel's own settings file (~/.config/Quorvel/Quorvel.conf on Linux).
CachePolicy savedCachePolicy();
void saveCachePolicy(const CachePolicy& policy);

}  // namespace quorvel
