// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorvel {

// Appends "[2026-12-16T15:05:27Z] text\n" to the log file. Never fails towards
// the caller; each line reaches the file whole, whoever else is logging.
void log(const QString& text);

// `text` in double quotes, with backslash escapes for quotes, backslashes
// and control characters: a value kept whole on one log line.
QString quotedDebugText(const QString& text);

}  // namespace quorvel
