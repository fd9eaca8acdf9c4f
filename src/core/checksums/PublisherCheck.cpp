// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/checksums/PublisherCheck.h"


#include <QFileInfo>

namespace quorvel {

// Turns a computed digest and a published or pasted one into a verdict by comparing their hex text
// byte for byte, so letter case counts. A list's signature verdict is passed on unweighed.
PublisherVerdict judge(const QByteArray& digest, const PublishedChecksum& published) {
  using Match = PublisherVerdict::Match;
  // The order decides: a contradictory list stays so even with `ofContent` set, and `ofContent`
  // skips a comparison that could only differ.
  const Match match = published.contradictory            ? Match::contradictory
                      : published.ofContent               ? Match::atWrite
                      : digest == published.entry.digest ? Match::matches
                                                          : Match::differs;
  return {QFileInfo(published.path).fileName(), match, published.signature};
}

PublisherVerdict judgePasted(const QByteArray& digest, const PastedDigest& pasted, bool compressed) {
  using Match = PublisherVerdict::Match;
  // Publishers give either digest of a compressed image: the download's, or
  // the decompressed image's.
  const Match match = digest == pasted.digest ? Match::matches : compressed ? Match::atWrite : Match::differs;
  return {{}, match, {}};
}

bool disowns(const PublisherVerdict& verdict) {
  return disowns(verdict.signature) || verdict.match == PublisherVerdict::Match::differs ||
         verdict.match == PublisherVerdict::Match::contradictory;
}

std::optional<DigestAlgorithm> PublisherEvidence::algorithmNeeded() const {
  if (pasted) return pasted->algorithm;
  // Nothing the file's digest could change.
  if (!published || published->contradictory || published->ofContent) return std::nullopt;
  return published->entry.algorithm;
}

std::optional<PublisherVerdict> PublisherEvidence::verdict() const {
  const auto digestOf = [this](DigestAlgorithm algorithm) -> std::optional<QByteArray> {
    const auto found = fileDigests.find(algorithm);
    return found == fileDigests.end() ? std::nullopt : std::optional(found->second);
  };
  if (pasted) {
    const auto digest = digestOf(pasted->algorithm);
    if (!digest) return std::nullopt;
    return judgePasted(*digest, *pasted, compressed);
  }
  if (!published) return std::nullopt;
  if (published->contradictory || published->ofContent) return judge({}, *published);
  const auto digest = digestOf(published->entry.algorithm);
  // A signature that disowns the list needs no digest to be said: nothing
  // it lists can match (a download still arriving has none yet).
  if (!digest && disowns(published->signature))
    return PublisherVerdict{QFileInfo(published->path).fileName(), PublisherVerdict::Match::atWrite, published->signature};
  if (!digest) return std::nullopt;
  return judge(*digest, *published);
}

std::optional<ExpectedDigest> PublisherEvidence::expected() const {
  using Of = ExpectedDigest::Of;
  const auto known = [this](DigestAlgorithm algorithm) -> std::optional<QByteArray> {
    const auto found = fileDigests.find(algorithm);
    return found == fileDigests.end() ? std::nullopt : std::optional(found->second);
  };
  if (pasted) {
    const auto digest = known(pasted->algorithm);
    const bool matched = digest == pasted->digest;
    // A difference the user was warned of and wrote anyway: nothing to hold the write to.
    if (digest && !matched && !compressed) return std::nullopt;
    // Of the file where it matched it; else, compressed, perhaps of the content.
    const Of of = matched || !compressed ? Of::file : digest ? Of::content : Of::either;
    return ExpectedDigest{pasted->algorithm, pasted->digest, of, matched};
  }
  if (!published || published->contradictory) return std::nullopt;
  const ChecksumEntry& entry = published->entry;
  if (published->ofContent) return ExpectedDigest{entry.algorithm, entry.digest, Of::content, false};
  const auto digest = known(entry.algorithm);
  if (digest && digest != entry.digest) return std::nullopt;
  return ExpectedDigest{entry.algorithm, entry.digest, Of::file, digest.has_value(), published->contentSha256};
}

}  // namespace quorvel
