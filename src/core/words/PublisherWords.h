// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/PublisherCheck.h"

#include <QString>

namespace quorvel {

// How a digest with no list came: pasted in the window, or given on the command line.
enum class GivenDigest { pasted, onCommandLine };

// One short line for what the publisher's checksum said: "✓ Matches
// SHA256SUMS, signed by Debian CD signing key", "⚠️ Doesn't match …".
QString publisherText(const PublisherVerdict& verdict, GivenDigest given = GivenDigest::pasted);

}  // namespace quorvel
