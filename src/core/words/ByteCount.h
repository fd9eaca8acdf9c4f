// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorvel {

// A byte count as text in decimal units: "Zero KB", "1 byte", "4.7 GB".
QString formatBytes(qint64 count);

}  // namespace quorvel
