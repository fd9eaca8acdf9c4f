// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ChecksumList.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel {

// A checksum file beside an image that lists it, and its signature.
struct PublishedChecksum {
  QString path;           // the checksum file
  QString signaturePath;  // its detached signature; empty when there is none or it is clearsigned
  bool clearsigned = false;
  ChecksumEntry entry;    // the line for the image

  friend bool operator==(const PublishedChecksum&, const PublishedChecksum&) = default;
};

// The first checksum file in the image's folder that lists it, in the forms
// distributions publish (SHA256SUMS, SHA512SUMS, sha256sum.txt, Fedora's
// CHECKSUM, IMAGE.sha256, *.sha256sum, *.sha512). Only regular files up to
// 4 MiB are read (a FIFO or a device a name points to is skipped).
std::optional<PublishedChecksum> findPublishedChecksum(const QString& imagePath);

// The contents of the regular file at `path` (links followed), or absent
// when it is something else or bigger than `limit`. Never blocks on a FIFO.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 limit);

}  // namespace quorvel
