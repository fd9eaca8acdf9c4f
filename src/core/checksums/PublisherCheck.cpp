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

}  // namespace quorvel
