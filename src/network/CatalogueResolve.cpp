// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/CatalogueResolve.h"

#include "core/catalogue/Release.h"
#include "core/checksums/ChecksumList.h"
#include "core/checksums/ChecksumSearch.h"
#include "core/checksums/SignatureCheck.h"
#include "core/downloads/IndexPage.h"
#include "network/Download.h"
#include "platform/Locations.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quorvel {

namespace {

// Works out which image a catalogue entry stands for now, and what vouches for it. An entry
// already listed is filled in from its own fields without a fetch. Otherwise run goes one way:
// release, folder, checksum list, keys, signature, image, size, each step using the names found
// before it. Files from the network pass through fetch, which keeps a copy in a temporary folder
// and records why it failed. The answer carries the signature verdict with it, so a caller must
// look there as well as at the kind of result.
constexpr qint64 smallFile = 4 * 1024 * 1024;

// Made for one run: entry, recipe and stop are references that must outlive it, while the keys'
// folder path and the certificates are copies.
class Resolver {
public:
  Resolver(const CatalogueEntry& entry, const QString& keysFolder, const QStringList& certificates, const std::function<bool()>& stop)
      : entry(entry), recipe(entry.recipe), keysFolder(keysFolder), certificates(certificates), stop(stop) {}

  std::variant<ResolvedEntry, ResolveFailure> run() {
    ResolvedEntry resolved{.id = entry.id, .proof = recipe.proof};
    // Shared with the result, so the copies on disk last as long as someone holds it, not just as
    // long as this object.
    resolved.copies = std::make_shared<QTemporaryDir>(platform::locations().temporaryDirectory + QStringLiteral("/quorvel-catalogue-XXXXXX"));
    copies = resolved.copies->path();
    if (entry.listed) return listed(resolved, *entry.listed);
    // Without a releases index the release stays empty, and each {release} below is replaced by
    // nothing.
    if (!recipe.releases.isEmpty()) {
      const auto index = fetch(recipe.releases, QStringLiteral("releases.html"));
      if (!index) return *failure;
      const auto picked = pickNewest(foldersListed(*index), recipe.releasePattern);
      if (const auto* none = std::get_if<NotPicked>(&picked))
        return ResolveFailure{.kind = none->kind == NotPicked::Kind::ambiguous ? ResolveFailure::Kind::ambiguous : ResolveFailure::Kind::noRelease,
                              .detail = none->names.join(QStringLiteral(", "))};
      resolved.release = std::get<Picked>(picked).version;
    }
    // Replace changes the text in place, so it works on a copy of the recipe's. With release 12.5,
    // images/{release}/ becomes images/12.5/.
    const QString folderText = QString(recipe.folder).replace(QStringLiteral("{release}"), resolved.release);
    const QUrl folder(folderText);
    QString listName = QString(recipe.list).replace(QStringLiteral("{release}"), resolved.release);
    if (listName.isEmpty()) {
      const auto index = fetch(folder, QStringLiteral("folder.html"));
      if (!index) return *failure;
      // The release goes into a regular expression, so its dots are escaped: unescaped, 12.5 would
      // also match 12x5.
      const QString pattern =
          QString(recipe.listPattern).replace(QStringLiteral("{release}"), QRegularExpression::escape(resolved.release));
      // A list's name carries its release's version: the newest the folder shows.
      QStringList names;
      // Anchored, so a pattern for SHA256SUMS doesn't also take SHA256SUMS.sign.
      const QRegularExpression matcher(QRegularExpression::anchoredPattern(pattern));
      for (const QString& name : filesListed(*index))
        if (matcher.match(name).hasMatch()) names << name;
      std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return compareVersions(a, b) < 0; });
      if (names.isEmpty()) return ResolveFailure{.kind = ResolveFailure::Kind::noList};
      listName = names.last();
    }
    // Encoding keeps the name one path segment, a # in it becoming %23. Resolving replaces
    // whatever follows the folder's last slash, so a recipe's folder must end in one.
    resolved.listUrl = folder.resolved(QUrl(QUrl::toPercentEncoding(listName)));
    const auto text = fetch(resolved.listUrl, listName);
    // Only a 404 says the list isn't there; other faults are passed on as they came.
    if (!text) return failure->download && failure->download->status == 404 ? ResolveFailure{.kind = ResolveFailure::Kind::noList} : *failure;

    // The keys this release may be signed by; none for a release newer than them.
    QList<QByteArray> keyrings;
    // Fingerprints of every key taken are pooled here, not paired with a keyring.
    QStringList pins;
    if (recipe.proof != Proof::httpsList) {
      for (const PinnedKey& key : recipe.keys) {
        // A key with no release named serves all of them.
        if (!key.release.isEmpty() && key.release != resolved.release) continue;
        const std::optional<QByteArray> bytes = readSmallFile(keysFolder + u'/' + key.file, 1024 * 1024);
        if (!bytes) return ResolveFailure{.kind = ResolveFailure::Kind::keyUnreadable, .detail = key.file};
        keyrings << (bytes->startsWith("-----BEGIN") ? dearmored(*bytes).value_or(QByteArray()) : *bytes);
        pins << key.fingerprints;
      }
      if (keyrings.isEmpty()) return ResolveFailure{.kind = ResolveFailure::Kind::noKey, .detail = resolved.release};
    }

    PublishedChecksum published{.path = copies + u'/' + listName};
    QByteArray signedText = *text;
    switch (recipe.proof) {
      case Proof::detachedList: {
        const QString signatureName = QString(recipe.signature).replace(QStringLiteral("{release}"), resolved.release);
        const auto signature = fetch(folder.resolved(QUrl(QUrl::toPercentEncoding(signatureName))), signatureName);
        // A signature the publisher should have put there and didn't: nothing vouches.
        published.signaturePath = copies + u'/' + signatureName;
        // Any failed fetch, not just a 404, becomes a bad verdict here, and the run goes on; the
        // verdict reaches the caller in resolved.list.
        published.signature = signature ? checkDetached(*text, *signature, keyrings, pins) : SignatureVerdict{SignatureVerdict::Kind::bad, {}};
        break;
      }
      case Proof::clearsignedList: {
        const SignedText checked = checkClearsigned(*text, keyrings, pins);
        published.clearsigned = true;
        published.signature = checked.signature;
        // From here on only the text checkClearsigned gives back is parsed, not the whole file.
        signedText = checked.text;
        break;
      }
      case Proof::detachedImage:
      case Proof::httpsList: break;  // the image's own signature is judged as it is read; an https list is the server's word
    }
    const ChecksumList list = ChecksumList::parse(signedText);
    QStringList names;
    // Lists may name files with a path: ./iso/a.iso is matched as a.iso.
    for (const ChecksumEntry& line : list.entries) names << line.fileName.section(u'/', -1);
    const auto picked = pickNewest(names, recipe.image);
    if (const auto* none = std::get_if<NotPicked>(&picked))
      return ResolveFailure{.kind = none->kind == NotPicked::Kind::ambiguous ? ResolveFailure::Kind::ambiguous : ResolveFailure::Kind::noImage,
                            .detail = none->names.join(QStringLiteral(", "))};
    const Picked& image = std::get<Picked>(picked);
    resolved.version = image.version;
    // The folder can depend on the image's version, which is known only once the image is picked.
    const QUrl imageFolder = recipe.imageFolder.isEmpty()
                                 ? folder
                                 : QUrl(QString(recipe.imageFolder)
                                            .replace(QStringLiteral("{release}"), resolved.release)
                                            .replace(QStringLiteral("{version}"), image.version));
    resolved.image = imageFolder.resolved(QUrl(QUrl::toPercentEncoding(image.name)));
    for (const QUrl& mirror : recipe.mirrors) {
      // The mirror is already a QUrl, whose text has the braces percent-encoded, hence this form
      // of the placeholder. Only the release is filled in here.
      const QUrl mirrorFolder(mirror.toString().replace(QStringLiteral("%7Brelease%7D"), resolved.release));
      resolved.mirrors << mirrorFolder.resolved(QUrl(QUrl::toPercentEncoding(image.name)));
    }
    if (recipe.proof == Proof::detachedImage) {
      // Here recipe.signature is an ending, not a whole name as for a detached list: a.iso and
      // .sig give a.iso.sig.
      const QString signatureName = image.name + recipe.signature;
      const auto signature = fetch(imageFolder.resolved(QUrl(QUrl::toPercentEncoding(signatureName))), signatureName);
      // No signature where the publisher puts one: nothing would vouch for the image.
      if (!signature) return failure->download && failure->download->status == 404 ? ResolveFailure{.kind = ResolveFailure::Kind::noSignature} : *failure;
      resolved.imageSignature = ImageSignature{.name = signatureName, .signature = *signature, .keyrings = keyrings, .pins = pins};
    }
    // Its size, for the choice; the download asks again, and fails on what this would.
    const auto size = sizeOf(resolved.image, certificates);
    // A failure or an unknown size doesn't end the run.
    if (const auto* known = std::get_if<std::optional<qint64>>(&size)) resolved.size = *known;
    published.entry = *list.entryFor(image.name);
    published.contradictory = list.contradicts(image.name);
    resolved.list = published;
    return resolved;
  }

private:
  // Named outright by another list: held to its digests, the list's name for the words.
  static ResolvedEntry listed(ResolvedEntry resolved, const ListedImage& image) {
    resolved.version = image.version;
    resolved.image = image.url;
    resolved.size = image.size;
    resolved.listUrl = image.list;
    // An address ending in a slash has no file name, so the host stands in for it.
    const QString listName = image.list.fileName().isEmpty() ? image.list.host() : image.list.fileName();
    PublishedChecksum published{.path = resolved.copies->path() + u'/' + listName};
    // The digest of the download is preferred; without one the content's digest is used, and
    // ofContent marks that it holds for the content instead.
    if (!image.downloadSha256.isEmpty()) {
      published.entry = {DigestAlgorithm::sha256, image.downloadSha256, image.url.fileName()};
      published.contentSha256 = image.contentSha256;
    } else {
      published.entry = {DigestAlgorithm::sha256, image.contentSha256, image.contentName};
      published.ofContent = true;
    }
    resolved.list = published;
    return resolved;
  }

  // A small file's bytes, a copy kept under `name`; absent (the failure set) otherwise.
  std::optional<QByteArray> fetch(const QUrl& url, const QString& name) {
    const QString path = copies + u'/' + name;
    const DownloadOutcome got = download({.url = url, .destination = path, .retries = 2, .extraCertificates = certificates},
                                         [](const DownloadProgress&) {}, stop);
    if (const auto* fault = std::get_if<DownloadFailure>(&got)) {
      failure = ResolveFailure{.kind = ResolveFailure::Kind::network, .download = *fault};
      return std::nullopt;
    }
    const std::optional<QByteArray> bytes = readSmallFile(path, smallFile);
    if (!bytes) failure = ResolveFailure{.kind = ResolveFailure::Kind::network,
                                         .download = DownloadFailure{.kind = DownloadFailure::Kind::longerThanAnnounced}};
    return bytes;
  }

  const CatalogueEntry& entry;
  const Recipe& recipe;
  const QString keysFolder;
  const QStringList certificates;
  const std::function<bool()>& stop;
  QString copies;
  // Means something only right after fetch returned nothing. A missing detached signature leaves
  // it set while the run goes on, so test what fetch returns, not this.
  std::optional<ResolveFailure> failure;
};

}  // namespace

std::variant<ResolvedEntry, ResolveFailure> resolveEntry(const CatalogueEntry& entry, const QString& keysFolder,
                                                         const QStringList& extraCertificates, const std::function<bool()>& stop) {
  return Resolver(entry, keysFolder, extraCertificates, stop).run();
}

}  // namespace quorvel
