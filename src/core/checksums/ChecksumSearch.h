// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/ChecksumList.h"
#include "core/checksums/SignatureCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// A checksum file beside an image that lists it, and its signature's verdict.
struct PublishedChecksum {
  QString path;           // the checksum file
  QString signaturePath;  // its detached signature; empty when there is none or it is clearsigned
  bool clearsigned = false;
  ChecksumEntry entry;    // the line for the image, from the text the signature covers
  SignatureVerdict signature;  // `unchecked` where there is no signature
  // It lists the image twice with two digests: nothing it says can match.
  bool contradictory = false;
  // It lists the decompressed image (disk.img beside disk.img.xz): only the
  // write's own hash of the decompressed bytes can be compared with it.
  bool ofContent = false;
  // Also the decompressed content's SHA-256, where the list gives both (Raspberry Pi's): the write holds it too.
  QByteArray contentSha256;

  friend bool operator==(const PublishedChecksum&, const PublishedChecksum&) = default;
};

// The first checksum file in the image's folder that lists it, in the forms
// distributions publish (SHA256SUMS, SHA512SUMS, sha256sum.txt, Fedora's
// CHECKSUM, IMAGE.sha256, *.sha256sum, *.sha512). Only regular files up to
// 4 MiB are read (a FIFO or a device a name points to is skipped), each once:
// its signature is checked over those bytes, and the image's line is taken
// from the text the signature tool says is signed. Blocks while gpgv runs.
std::optional<PublishedChecksum> findPublishedChecksum(const QString& imagePath);

// The names of the checksum files that may list the image called
// `imageName`, in the order the search tries them: the fixed ones
// publishers use (IMAGE.sha256, SHA256SUMS, …), then up to 32 of
// `folderEntries` (the names in the image's folder, in their order) named
// like a list (*CHECKSUM, *.sha256, *.sha512, …); then the same for the
// decompressed image's name (disk.img for disk.img.xz).
QStringList checksumListNames(const QString& imageName, const QStringList& folderEntries);

// What the checksum file at `path` says of the image at `imagePath`, read
// and its signature checked as `findPublishedChecksum` does; absent where it
// doesn't list the image. Blocks while gpgv runs.
std::optional<PublishedChecksum> readPublishedChecksum(const QString& path, const QString& imagePath);

// The name a compressed image's content goes by: "disk.img" for
// "disk.img.xz"; empty where the name has no compression suffix.
QString contentName(const QString& imageName);

// The contents of the regular file at `path` (links followed), or absent
// when it is something else or bigger than `limit`. Never blocks on a FIFO.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 limit);

}  // namespace quorvel
