// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/PublisherWords.h"

#include "core/words/Localization.h"

namespace quorvel {

namespace {

// Turns a verdict on a publisher's checksum into one short line. Trouble is looked for first: a
// bad signature or a revoked key returns before the digest comparison is considered, so a matching
// digest can't hide it. Then every match result but a plain match returns, and the signature's
// kind only chooses among the wordings for a match.
const QString good = QStringLiteral("\u2713 ");
const QString bad = QStringLiteral("\u26A0\uFE0F ");

}  // namespace

QString publisherText(const PublisherVerdict& verdict, GivenDigest given) {
  using Match = PublisherVerdict::Match;
  // An empty list name means the digest came alone; only then does given choose between the words
  // for typed and pasted.
  const bool pasted = verdict.listName.isEmpty();
  const bool typed = given == GivenDigest::onCommandLine;
  // Short: the line is one of a few; the alert before writing says what it means.
  if (verdict.signature.kind == SignatureVerdict::Kind::bad)
    return bad + fill(L("%@ has a bad signature"), {verdict.listName});
  if (verdict.signature.kind == SignatureVerdict::Kind::revokedKey)
    return bad + fill(L("%@ is signed with a revoked key"), {verdict.listName});
  switch (verdict.match) {
    case Match::differs:
      return bad + (!pasted ? fill(L("Doesn't match %@"), {verdict.listName})
                    : typed ? L("Doesn't match the given checksum")
                            : L("Doesn't match the pasted checksum"));
    case Match::contradictory: return bad + fill(L("%@ lists two different checksums for this image"), {verdict.listName});
    // No mark here, neither good nor bad, since nothing has been compared yet.
    case Match::atWrite:
      return !pasted ? fill(L("%@ is checked while writing"), {verdict.listName})
             : typed ? L("The given checksum is checked while writing")
                     : L("The pasted checksum is checked while writing");
    case Match::matches: break;
  }
  if (pasted) return good + (typed ? L("Matches the given checksum") : L("Matches the pasted checksum"));
  switch (verdict.signature.kind) {
    case SignatureVerdict::Kind::good:
      return good + fill(L("Matches %@, signed by %@"), {verdict.listName, verdict.signature.signer});
    case SignatureVerdict::Kind::expiredKey:
      return good + fill(L("Matches %@, signed by %@ (the key has expired)"), {verdict.listName, verdict.signature.signer});
    case SignatureVerdict::Kind::unknownKey:
      return good + fill(L("Matches %@ (signed by a key this computer doesn't have)"), {verdict.listName});
    // The first two have returned above and are named only to complete the switch; unchecked goes
    // on to the not signed line.
    case SignatureVerdict::Kind::bad:
    case SignatureVerdict::Kind::revokedKey:
    case SignatureVerdict::Kind::unchecked: break;
  }
  return good + fill(L("Matches %@ (not signed)"), {verdict.listName});
}

}  // namespace quorvel
