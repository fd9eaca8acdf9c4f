// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorvel::diskutil {

// Plain system calls for the many small sysfs, udev and proc files a scan
// reads: a scan runs on every listing, so each file costs one open, one
// read and one close, and no stat.

// The whole file, or empty when it can't be read.
QByteArray readWholeFile(const QString& path);
// The same as text, trimmed of the line feed sysfs ends its values with.
QString readValue(const QString& path);
// The names in a folder (no "." or ".."), sorted; `foldersOnly` keeps
// folders alone (sysfs gives each entry's kind, so nothing is stat'ed),
// `prefix` those that start with it.
QStringList folderEntries(const QString& path, bool foldersOnly = false, const QString& prefix = {});
// Where a symbolic link points, as written in it; empty for anything else.
QString linkTarget(const QString& path);
bool fileExists(const QString& path);

}  // namespace quorvel::diskutil
