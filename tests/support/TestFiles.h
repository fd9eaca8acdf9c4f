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

// Writes `bytes` at `path`, making its folders.
void putFile(const QString& path, const QByteArray& bytes);

// The whole file at `path`; empty where it can't be read.
QByteArray fileBytes(const QString& path);

// The file at `path`, followed by pseudo-random bytes up to `size` (an image
// padded past what a test's fault or look must not reach).
QByteArray paddedFile(const QString& path, qint64 size, quint32 seed);

// `count` pseudo-random bytes from `seed` (so runs repeat).
QByteArray randomBytes(qint64 count, quint32 seed);

// A file of `size` pseudo-random bytes (seeded, so runs repeat).
QString randomImage(const QTemporaryDir& directory, const QString& name, qint64 size);

}  // namespace quorvel::fakes
