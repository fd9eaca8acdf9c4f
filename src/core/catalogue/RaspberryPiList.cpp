// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/catalogue/RaspberryPiList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace quorvel {

namespace {

// A SHA-256 as the list writes it; empty where it isn't one.
QByteArray sha256Of(const QJsonValue& value) {
  // Spaces around the digest and upper-case letters are accepted and normalised; a value that
  // isn't a string reads as empty and so fails the match.
  const QByteArray hex = value.toString().trimmed().toLower().toLatin1();
  return QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromLatin1(hex)).hasMatch() ? hex : QByteArray();
}

// Deep lists are no list a publisher writes: a document nesting past this is refused where it goes on.
constexpr int deepest = 8;

// Walks the tree depth first and appends to `list` in document order. An item with "subitems" is a
// category, one with "subitems_url" a list kept elsewhere, and the rest are images. `path` holds
// the names of the categories above, so each image carries its own place.
void readItems(const QJsonArray& items, const QStringList& path, RaspberryPiList& list, int depth) {
  for (const QJsonValue& value : items) {
    const QJsonObject item = value.toObject();
    const QString name = item.value(QStringLiteral("name")).toString();
    if (item.contains(QStringLiteral("subitems"))) {
      // The top list has depth 0 and a step down is taken while depth is below 8, so depths 0 to
      // 8, nine levels, are read. What lies deeper is dropped and not counted in passedOver.
      if (depth < deepest) readItems(item.value(QStringLiteral("subitems")).toArray(), path + QStringList{name}, list, depth + 1);
      continue;
    }
    if (item.contains(QStringLiteral("subitems_url"))) {
      const QUrl url(item.value(QStringLiteral("subitems_url")).toString(), QUrl::StrictMode);
      // Recorded, not fetched, together with the path its images belong under, which is what
      // parseRaspberryPiList takes as `path`.
      if (url.scheme() == QStringLiteral("https") && !url.host().isEmpty()) list.sublists.append({path + QStringList{name}, url});
      else ++list.passedOver;
      continue;
    }
    RaspberryPiImage image{.path = path,
                           .name = name,
                           .description = item.value(QStringLiteral("description")).toString(),
                           .url = QUrl(item.value(QStringLiteral("url")).toString(), QUrl::StrictMode),
                           .downloadSha256 = sha256Of(item.value(QStringLiteral("image_download_sha256"))),
                           .extractSize = static_cast<qint64>(item.value(QStringLiteral("extract_size")).toDouble()),
                           .extractSha256 = sha256Of(item.value(QStringLiteral("extract_sha256"))),
                           .released = QDate::fromString(item.value(QStringLiteral("release_date")).toString(), Qt::ISODate),
                           .initFormat = item.value(QStringLiteral("init_format")).toString()};
    if (item.contains(QStringLiteral("image_download_size")))
      image.downloadSize = static_cast<qint64>(item.value(QStringLiteral("image_download_size")).toDouble());
    for (const QJsonValue& device : item.value(QStringLiteral("devices")).toArray()) image.devices << device.toString();
    // What a write can't be held to is no entry: an address that isn't https, no digest of the content.
    if (image.url.scheme() != QStringLiteral("https") || image.url.host().isEmpty() || image.extractSha256.isEmpty() ||
        image.extractSize <= 0) {
      ++list.passedOver;
      continue;
    }
    list.images.append(std::move(image));
  }
}

}  // namespace

// Absent only where the document isn't an object with an "os_list" array; refused items just raise
// passedOver, so a list without images is still a result. `path` is put before the categories of
// each image and sublist found.
std::optional<RaspberryPiList> parseRaspberryPiList(QByteArrayView json, const QStringList& path) {
  const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray());
  if (!document.isObject() || !document.object().value(QStringLiteral("os_list")).isArray()) return std::nullopt;
  RaspberryPiList list;
  readItems(document.object().value(QStringLiteral("os_list")).toArray(), path, list, 0);
  return list;
}

}  // namespace quorvel
