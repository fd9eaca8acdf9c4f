// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

namespace quorvel::fakes {

// The lines of the platform's current log file.
QStringList logLines();

// Relative path → contents of every file under `root`.
QMap<QString, QByteArray> filesUnder(const QString& root);

// A file of `size` pseudo-random bytes (seeded, so runs repeat).
QString randomImage(const QTemporaryDir& directory, const QString& name, qint64 size);

}  // namespace quorvel::fakes
