// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/downloads/Arrival.h"
#include "core/downloads/DownloadFailure.h"

#include <QString>

namespace quorvel {

// Why a download ended without the whole file, in the user's words.
QString describe(const DownloadFailure& failure);

// How far a download is: "Downloading debian.iso… 42% (12.3 MB/s)" (without
// a name, "Downloading… 42% (12.3 MB/s)"), or,
// while a dropped connection is tried again, "Waiting for the network…
// (retry 2 of 5)".
QString downloadText(const QString& name, const Arrival::State& state, double bytesPerSecond);

}  // namespace quorvel
