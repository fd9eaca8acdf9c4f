// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/ChecksumList.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

// The digest of the whole file at `path`, in lower-case hex, read in big
// blocks and hashed by OpenSSL (the CPU's SHA extensions). `going` hears the
// bytes done of the total after each block and returns false to stop.
// Absent when stopped or when the file can't be read.
std::optional<QByteArray> fileDigest(const QString& path, DigestAlgorithm algorithm,
                                     const std::function<bool(qint64 done, qint64 total)>& going);

}  // namespace quorvel
