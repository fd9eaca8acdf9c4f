// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace quorvel::platform {

// The mount points a mountinfo table (Linux's /proc/self/mountinfo format)
// lists, escapes undone; absent when it can't be read.
std::optional<QSet<QString>> mountPoints(const QString& table);

}  // namespace quorvel::platform
