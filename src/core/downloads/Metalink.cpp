// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/downloads/Metalink.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace quorvel {

namespace {

// Metalink 3 names its hashes "sha256"; 4 as IANA does, "sha-256".
QString hashName(QString type) {
  // Both spellings end up under one key, so a caller looks up "sha-256" whichever version the
  // document is; a type such as "md5" passes through, only trimmed and in lower case.
  type = type.trimmed().toLower();
  if (type == QStringLiteral("sha256")) return QStringLiteral("sha-256");
  if (type == QStringLiteral("sha512")) return QStringLiteral("sha-512");
  return type;
}

// Upper-case digits fail here, so the digest has to be lower-cased first, as parseMetalink does.
// The length isn't compared with what the hash type calls for.
bool isHex(const QByteArray& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

struct Ranked {
  QUrl url;
  int rank = 0;  // lower first
  bool secure = false;
};

}  // namespace

// One forward pass: elements are matched by local name, whatever their namespace, which lets one
// loop read both versions. The flags stand in for a tree, and addresses gather in `ranked` until
// they can be sorted.
std::optional<MetalinkFile> parseMetalink(QByteArrayView xml) {
  QXmlStreamReader reader(xml.toByteArray());
  // No entity may reach outside the document.
  reader.setEntityResolver(nullptr);
  MetalinkFile file;
  QList<Ranked> ranked;
  bool inFile = false;
  bool metalink = false;
  bool inPieces = false;  // a piece's hash isn't the file's
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isEndElement() && reader.name() == QStringLiteral("file") && inFile) break;  // the first file only
    if (reader.isEndElement() && reader.name() == QStringLiteral("pieces")) inPieces = false;
    if (!reader.isStartElement()) continue;
    const QStringView name = reader.name();
    if (name == QStringLiteral("metalink")) metalink = true;
    // A `file` or `url` element outside a metalink is ignored, so other XML yields no result.
    if (!metalink) continue;
    if (name == QStringLiteral("pieces")) inPieces = true;
    if (name == QStringLiteral("file")) {
      inFile = true;
      file.name = reader.attributes().value(QStringLiteral("name")).toString();
    } else if (inFile && name == QStringLiteral("size")) {
      bool ok = false;
      // readElementText leaves the reader on this element's end tag, so the loop's next readNext
      // carries on behind it.
      const qint64 size = reader.readElementText().trimmed().toLongLong(&ok);
      if (ok && size >= 0) file.size = size;
    } else if (inFile && !inPieces && name == QStringLiteral("hash")) {
      const QString type = hashName(reader.attributes().value(QStringLiteral("type")).toString());
      const QByteArray digest = reader.readElementText().trimmed().toLower().toLatin1();
      // When a type appears twice, the later digest replaces the earlier.
      if (isHex(digest)) file.hashes[type] = digest;
    } else if (inFile && name == QStringLiteral("url")) {
      const auto attributes = reader.attributes();
      // Metalink 4: priority 1 first; Metalink 3: preference 100 first.
      int rank = 999999;
      // Preference is turned round so that lower comes first: 100 gives 900, 90 gives 910. An
      // address with neither attribute keeps 999999.
      if (attributes.hasAttribute(QStringLiteral("priority"))) rank = attributes.value(QStringLiteral("priority")).toInt();
      else if (attributes.hasAttribute(QStringLiteral("preference")))
        rank = 1000 - attributes.value(QStringLiteral("preference")).toInt();
      const QUrl url(reader.readElementText().trimmed(), QUrl::StrictMode);
      if (!url.isValid() || url.host().isEmpty()) continue;
      const QString scheme = url.scheme().toLower();
      if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) continue;
      ranked.append({url, rank, scheme == QStringLiteral("https")});
    }
  }
  if (!metalink || !inFile || ranked.isEmpty()) return std::nullopt;
  // Rank outweighs scheme: http at rank 1 precedes https at rank 2. Full ties keep the document's
  // order, hence the stable sort.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.secure > b.secure;
  });
  for (const Ranked& each : ranked) file.urls.append(each.url);
  return file;
}

// Only the path counts, so "/a.iso.META4?x=1" matches.
bool namesMetalink(const QUrl& url) {
  const QString path = url.path().toLower();
  return path.endsWith(QStringLiteral(".meta4")) || path.endsWith(QStringLiteral(".metalink"));
}

}  // namespace quorvel
