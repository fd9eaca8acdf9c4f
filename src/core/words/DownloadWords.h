// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/downloads/DownloadFailure.h"

#include <QString>

namespace quorvel {

// Why a download ended without the whole file, in the user's words.
QString describe(const DownloadFailure& failure);

}  // namespace quorvel
