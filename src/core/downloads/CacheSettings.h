// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/downloads/ImageCache.h"

namespace quorvel {

// The cache's policy as this user set it (Quorvel's settings file), which
// the window and the command line both follow.
CachePolicy savedCachePolicy();
void saveCachePolicy(const CachePolicy& policy);

}  // namespace quorvel
