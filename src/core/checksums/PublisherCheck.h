// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/ChecksumSearch.h"
#include "core/checksums/ImageSignature.h"
#include "core/checksums/RunningDigest.h"
#include "core/checksums/SignatureCheck.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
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

// Whether the verdict tells against writing the image: a bad signature, a
// list that contradicts itself, a digest that differs.
bool disowns(const PublisherVerdict& verdict);

// What is known of an image's publisher's checksum at one moment: the list
// found beside it (with its signature's verdict) or a digest the user
// pasted, and the image file's digests taken so far. The window learns it
// piece by piece; the command line all at once.
struct PublisherEvidence {
  std::optional<PublishedChecksum> published;
  std::optional<PastedDigest> pasted;  // over the list, where given
  std::map<DigestAlgorithm, QByteArray> fileDigests;  // lower-case hex
  bool compressed = false;
  // The publisher's signature over the image file itself (Arch's), judged as the write reads it.
  std::optional<ImageSignature> imageSignature;

  friend bool operator==(const PublisherEvidence&, const PublisherEvidence&) = default;

  // The digest that decides, where one is given; absent: nothing to compare.
  std::optional<DigestAlgorithm> algorithmNeeded() const;
  // The verdict once the evidence can give one; absent while the file's
  // digest is still to be taken (or nothing was given).
  std::optional<PublisherVerdict> verdict() const;
  // What a write is to find in the image's bytes: the file's digest or the
  // decompressed content's (a compressed image's pasted digest may be either).
  // Absent where nothing is given, or where a known difference leaves
  // nothing to hold the write to.
  std::optional<ExpectedDigest> expected() const;
};


}  // namespace quorvel
