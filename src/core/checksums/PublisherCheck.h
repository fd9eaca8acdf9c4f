// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/ChecksumSearch.h"
#include "core/checksums/SignatureCheck.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

// What the publisher's checksum (or one the user pasted) says of an image file.
struct PublisherVerdict {
  enum class Match {
    matches,       // the image's digest is the one given
    differs,       // it isn't
    contradictory, // the list gives two digests for the image: neither can be believed
    atWrite,       // only the decompressed image's digest can say: the write compares it
  };
  QString listName;  // the checksum file's name; empty for a pasted digest
  Match match = Match::differs;
  SignatureVerdict signature;  // `unchecked` where there is no signature

  friend bool operator==(const PublisherVerdict&, const PublisherVerdict&) = default;

  // Whether it is the publisher's word, vouched for by a key the system holds.
  bool isSigned() const {
    return signature.kind == SignatureVerdict::Kind::good || signature.kind == SignatureVerdict::Kind::expiredKey;
  }
};

// The verdict for an image whose file's digest is `digest` (lower-case hex,
// the listed algorithm's), compared with the list's line.
PublisherVerdict judge(const QByteArray& digest, const PublishedChecksum& published);

// The verdict on a pasted digest: the image file's, or where that differs and
// the image is compressed, the decompressed image's, which the write compares.
PublisherVerdict judgePasted(const QByteArray& digest, const PastedDigest& pasted, bool compressed);


}  // namespace quorvel
