// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>

namespace quorvel {

// One file of a metalink (RFC 5854's Metalink 4, or the Metalink 3 that
// mirror redirectors still serve): its name, size and digests, and the
// addresses that serve it, best first.
struct MetalinkFile {
  QString name;
  std::optional<qint64> size;
  std::map<QString, QByteArray> hashes;  // "sha-256", "sha-512" → lower-case hex
  QList<QUrl> urls;                      // by priority; https before http at the same priority

  friend bool operator==(const MetalinkFile&, const MetalinkFile&) = default;
};

// The first file the metalink describes; absent where it isn't a metalink,
// or names no file with an https or http address.
std::optional<MetalinkFile> parseMetalink(QByteArrayView xml);

// Whether an address names a metalink by its ending (.meta4, .metalink).
bool namesMetalink(const QUrl& url);

}  // namespace quorvel
