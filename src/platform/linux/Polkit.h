// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Authorization.h"

namespace quorvel::platform {

// Asks polkit through the `pkcheck` program for Quorvel's write action on
// this process: exit 0 is consent, 3 a dismissed dialog, anything else a refusal.
// No details go along: polkit refuses them from any caller but root or the
// action's owner, and a desktop user is neither.
AuthorizationResult polkitAuthorization(const QString& pkcheck);

}  // namespace quorvel::platform
