// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/catalogue/ListedCatalogues.h"

#include "core/catalogue/Release.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <map>

namespace quorvel {

namespace {

// The list's own server names it, unless it is Raspberry Pi's.
QString publisherOf(const QUrl& address) {
  // The suffix starts with a dot, so subdomains match but a longer host name that merely ends in
  // the same letters doesn't.
  const QString host = address.host().toLower();
  return host == QStringLiteral("raspberrypi.com") || host.endsWith(QStringLiteral(".raspberrypi.com")) ? QStringLiteral("Raspberry Pi")
                                                                                                          : host;
}

// "2024-11-19-raspios-bookworm-arm64.img" of "….img.xz"; the name itself where it isn't compressed.
QString decompressedName(const QString& name) {
  // Strips one suffix at most and is case-sensitive: "a.img.xz" loses three characters and gives
  // "a.img", "a.img" comes back unchanged. catalogueOf relies on that to tell whether a download
  // is compressed.
  for (const char* suffix : {".xz", ".gz", ".zst", ".zstd", ".bz2", ".zip"})
    if (name.endsWith(QLatin1String(suffix))) return name.chopped(qsizetype(qstrlen(suffix)));
  return name;
}

// The id of the group called `name`, added (its id made of `words`) where the catalogue has none yet.
QString groupFor(Catalogue& catalogue, const QString& name, const QStringList& words);

}  // namespace

// Lower-cases the joined words and turns each run of other characters into one dash, so "Raspberry
// Pi OS (64-bit)" and "Lite" give "raspberry-pi-os-64-bit-lite". The result is added to `taken`,
// so passing the same list again keeps a series of ids unique.
QString entryId(const QStringList& words, QStringList& taken) {
  QString id = words.join(u'-').toLower();
  id.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
  // An id must start with a letter or digit to fit the form parseCatalogue asks for, so dashes
  // left at the ends go.
  id.replace(QRegularExpression(QStringLiteral("^-+|-+$")), QString());
  if (id.isEmpty()) id = QStringLiteral("entry");
  const QString stem = id;
  // Numbers are put on the stem, not on the last try: a third "lite" becomes "lite-3", not
  // "lite-2-3".
  for (int number = 2; taken.contains(id); ++number) id = stem + u'-' + QString::number(number);
  taken << id;
  return id;
}

namespace {

// Groups are matched by name, not by id: two names that boil down to the same id stay two groups,
// the second with a number. `taken` is rebuilt from the catalogue on each addition, apart from the
// entries' ids, so a group and an entry may share one.
QString groupFor(Catalogue& catalogue, const QString& name, const QStringList& words) {
  for (const CatalogueGroup& group : std::as_const(catalogue.groups))
    if (group.name == name) return group.id;
  QStringList taken;
  for (const CatalogueGroup& group : std::as_const(catalogue.groups)) taken << group.id;
  catalogue.groups.append({entryId(words, taken), name});
  return catalogue.groups.last().id;
}

}  // namespace

Catalogue catalogueOf(const RaspberryPiList& list, const QUrl& address) {
  Catalogue catalogue;
  QStringList ids;
  const QString publisher = publisherOf(address);
  for (const RaspberryPiImage& image : list.images) {
    // An image outside any category goes into a group named after the publisher. A path of "A" and
    // "B" gives the group "A › B" with the id "a-b".
    const QString groupId = groupFor(catalogue, image.path.isEmpty() ? publisher : image.path.join(QStringLiteral(" › ")),
                                     image.path.isEmpty() ? QStringList{publisher} : image.path);
    const QString fileName = image.url.fileName();
    const bool compressed = decompressedName(fileName) != fileName;
    CatalogueEntry entry{.id = entryId(image.path + QStringList{image.name}, ids),
                         .group = groupId,
                         .name = image.name,
                         .description = image.description,
                         .architectures = image.devices,
                         .recipe = {.proof = Proof::httpsList},
                         .source = QStringLiteral("from ") + address.toString(),
                         .catalogue = address,
                         .listed = ListedImage{.url = image.url,
                                               .version = image.released.isValid() ? image.released.toString(Qt::ISODate) : QString(),
                                               .released = image.released,
                                               .size = image.downloadSize,
                                               .downloadSha256 = image.downloadSha256,
                                               // The download itself where it isn't compressed: its digest is the content's.
                                               .contentSha256 = compressed ? image.extractSha256 : QByteArray(),
                                               .contentName = compressed ? decompressedName(fileName) : QString(),
                                               .publisher = publisher,
                                               .list = address,
                                               .initFormat = image.initFormat}};
    // An uncompressed download is its own content, so the content's digest can stand in where the
    // list gives none for the download. Where it gives both, the download's own is kept.
    if (!compressed && entry.listed->downloadSha256.isEmpty()) entry.listed->downloadSha256 = image.extractSha256;
    catalogue.entries.append(std::move(entry));
  }
  return catalogue;
}

// Works in two passes: the first drops unusable releases and keeps the newest for each key, the
// second makes an entry of each one left. An array with nothing usable gives an empty catalogue,
// not an absent one.
std::optional<Catalogue> parseFedoraReleases(QByteArrayView json, const QUrl& address) {
  const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray());
  if (!document.isArray()) return std::nullopt;
  const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  // The newest of each edition and architecture.
  std::map<QString, QJsonObject> newest;
  for (const QJsonValue& value : document.array()) {
    const QJsonObject release = value.toObject();
    const QUrl link(release.value(QStringLiteral("link")).toString(), QUrl::StrictMode);
    const QString sha256 = release.value(QStringLiteral("sha256")).toString().toLower();
    const QString version = release.value(QStringLiteral("version")).toString();
    // The digest was lower-cased above, so upper-case hex passes too. A release failing here is
    // skipped without a word and the rest are still read.
    if (link.scheme() != QStringLiteral("https") || link.host().isEmpty() || !hex.match(sha256).hasMatch() || version.isEmpty()) continue;
    // Betas and release candidates ("43 Beta") are no current release.
    if (version.contains(u' ')) continue;
    const QString key = release.value(QStringLiteral("variant")).toString() + u'/' + release.value(QStringLiteral("subvariant")).toString() +
                        u'/' + release.value(QStringLiteral("arch")).toString() + u'/' + link.fileName().section(u'.', -2);
    const auto found = newest.find(key);
    // Only a strictly newer version replaces the one held, so of two equal ones the first in the
    // file stays.
    if (found == newest.end() || compareVersions(version, found->second.value(QStringLiteral("version")).toString()) > 0)
      newest[key] = release;
  }
  Catalogue catalogue;
  QStringList ids;
  const QString publisher = publisherOf(address);
  // The map is sorted by key, so groups, entries and any numbered ids come out in key order, not
  // in the file's.
  for (const auto& [key, release] : newest) {
    const QString variant = release.value(QStringLiteral("variant")).toString();
    const QString groupId = groupFor(catalogue, variant, {variant});
    const QString subvariant = release.value(QStringLiteral("subvariant")).toString();
    const QString arch = release.value(QStringLiteral("arch")).toString();
    const QString version = release.value(QStringLiteral("version")).toString();
    const QUrl link(release.value(QStringLiteral("link")).toString());
    const QString name = QStringLiteral("Fedora ") + (subvariant.isEmpty() ? variant : subvariant);
    // Architecture and file ending are part of the id, so variants of one edition stay apart:
    // "KDE", "x86_64" and an .iso file give "fedora-kde-x86-64-iso".
    CatalogueEntry entry{.id = entryId({QStringLiteral("fedora"), subvariant.isEmpty() ? variant : subvariant, arch,
                                        link.fileName().section(u'.', -1)},
                                       ids),
                         .group = groupId,
                         .name = name,
                         .description = link.fileName(),
                         .architectures = {arch},
                         .recipe = {.proof = Proof::httpsList},
                         .source = QStringLiteral("from ") + address.toString(),
                         .catalogue = address,
                         .listed = ListedImage{.url = link,
                                               .version = version,
                                               .downloadSha256 = release.value(QStringLiteral("sha256")).toString().toLower().toLatin1(),
                                               .publisher = publisher,
                                               .list = address}};
    // Going through QVariant takes the size as a JSON number or as digits in a string. Without the
    // field, size stays unset rather than 0.
    if (release.contains(QStringLiteral("size")))
      entry.listed->size = release.value(QStringLiteral("size")).toVariant().toLongLong();
    catalogue.entries.append(std::move(entry));
  }
  return catalogue;
}

}  // namespace quorvel
