// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/PublisherCheck.h"

#include <QString>

namespace quorvel {

// One short line for what the publisher's checksum said: "✓ Matches
// SHA256SUMS, signed by Debian CD signing key", "⚠️ Doesn't match …".
QString publisherText(const PublisherVerdict& verdict);

}  // namespace quorvel
