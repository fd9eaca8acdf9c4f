// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

enum class DigestAlgorithm { sha256, sha512 };

// "SHA-256" or "SHA-512".
QString toText(DigestAlgorithm algorithm);

// One line of a checksum file: a file and its digest.
struct ChecksumEntry {
  DigestAlgorithm algorithm = DigestAlgorithm::sha256;
  QByteArray digest;  // lower-case hex
  QString fileName;   // as listed, a path perhaps

  friend bool operator==(const ChecksumEntry&, const ChecksumEntry&) = default;
};

// A checksum file as distributions publish them: coreutils lines ("HEX  NAME",
// "HEX *NAME"), BSD lines ("SHA256 (NAME) = HEX"), comments, possibly inside
// an OpenPGP clearsigned message (Fedora's CHECKSUM).
struct ChecksumList {
  QList<ChecksumEntry> entries;
  bool clearsigned = false;

  friend bool operator==(const ChecksumList&, const ChecksumList&) = default;

  // Reads `text` (of a clearsigned message, the signed part as its armor
  // marks it: where a signature tool can run, pass the text it verified instead). A file holding a digest and nothing else (IMAGE.sha256 as
  // some publish it) lists it for `soleFileName`. Text with NUL bytes is no
  // checksum file: the list is empty.
  static ChecksumList parse(QByteArrayView text, const QString& soleFileName = {});

  // The entry for the file called `fileName` (listed with or without a folder).
  std::optional<ChecksumEntry> entryFor(const QString& fileName) const;
  // Whether it lists the file twice with two digests of one algorithm: it
  // contradicts itself, and neither line can be believed.
  bool contradicts(const QString& fileName) const;
};

// A digest a user pasted: hex of SHA-256 or SHA-512 length, in either case,
// grouped by spaces or not, perhaps on a line with a file name.
struct PastedDigest {
  DigestAlgorithm algorithm = DigestAlgorithm::sha256;
  QByteArray digest;  // lower-case hex

  friend bool operator==(const PastedDigest&, const PastedDigest&) = default;

  static std::optional<PastedDigest> parse(const QString& text);
};

}  // namespace quorvel
