// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PublisherCheck.h"

#include "core/FileDigest.h"

#include <QFileInfo>

namespace quorvel {

// Keeps two answers apart: whether the image's digest equals the listed one, and, where the list
// is signed, what the signature says. Without one the verdict's signature stays at its default.
PublisherVerdict judge(const QByteArray& digest, const PublishedChecksum& published) {
  PublisherVerdict verdict{QFileInfo(published.path).fileName(), digest == published.entry.digest, {}};
  // A signature vouches for the list only; it is checked whatever the match.
  if (published.clearsigned || !published.signaturePath.isEmpty())
    verdict.signature = checkSignature(published.path, published.signaturePath);
  return verdict;
}

std::optional<PublisherVerdict> checkAgainst(const QString& imagePath, const PublishedChecksum& published,
                                             const std::function<bool(qint64, qint64)>& going) {
  // The entry's own algorithm is used, since a SHA-256 digest can never equal a listed SHA-512
  // one.
  const std::optional<QByteArray> digest = fileDigest(imagePath, published.entry.algorithm, going);
  if (!digest) return std::nullopt;
  return judge(*digest, published);
}

}  // namespace quorvel
