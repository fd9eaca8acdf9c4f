// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/WebImage.h"

#include "network/PublisherLists.h"

#include "platform/Locations.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace quorvel {

QString fileNameOf(const QUrl& url) {
  const QString name = url.fileName(QUrl::FullyDecoded);
  // A name that could climb out of the cache's folder is no name.
  if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains(u'/') ||
      name.contains(u'\\') || name.endsWith(QStringLiteral(".part")))
    return {};
  return name;
}

namespace {

// Whether the disk that holds `folder` has room for `bytes` more, and a little besides.
bool roomFor(const QString& folder, qint64 bytes) {
  QString existing = folder;
  while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing) existing = QFileInfo(existing).absolutePath();
  const QStorageInfo volume(existing);
  return volume.isValid() && volume.bytesAvailable() >= bytes + 64 * 1024 * 1024;
}

// The mirrors a metalink names, fetched over HTTPS: the first https one is
// the image's address (its publisher's list is looked for beside it), the
// rest stand by.
std::variant<MetalinkFile, DownloadFailure> readMetalink(const WebImageRequest& request, const QString& folder,
                                                         const std::function<bool()>& stop) {
  const QString copy = folder + QStringLiteral("/metalink");
  const DownloadOutcome got = download({.url = request.url, .destination = copy, .extraCertificates = request.extraCertificates},
                                       [](const DownloadProgress&) {}, stop);
  if (const auto* failure = std::get_if<DownloadFailure>(&got)) return *failure;
  const std::optional<QByteArray> text = readSmallFile(copy, 4 * 1024 * 1024);
  QFile::remove(copy);
  std::optional<MetalinkFile> file = text ? parseMetalink(*text) : std::nullopt;
  const auto secure = file ? std::find_if(file->urls.begin(), file->urls.end(),
                                          [](const QUrl& url) { return url.scheme() == QStringLiteral("https"); })
                           : QList<QUrl>::iterator();
  if (!file || secure == file->urls.end()) return DownloadFailure{.kind = DownloadFailure::Kind::webPage};
  std::rotate(file->urls.begin(), secure, secure + 1);
  return *file;
}

}  // namespace

std::variant<WebImage, DownloadFailure> openWebImage(const WebImageRequest& request, const std::function<bool()>& stop) {
  WebImage image{.url = request.url, .name = fileNameOf(request.url), .mirrors = request.mirrors};
  if (request.url.scheme() != QStringLiteral("https"))
    return DownloadFailure{.kind = DownloadFailure::Kind::notHttps, .detail = request.url.scheme()};
  image.listCopies = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvel-lists-XXXXXX"));
  if (!image.listCopies->isValid())
    return DownloadFailure{.kind = DownloadFailure::Kind::cantWrite, .detail = QDir::tempPath()};
  if (namesMetalink(request.url)) {
    const auto read = readMetalink(request, image.listCopies->path(), stop);
    if (const auto* failure = std::get_if<DownloadFailure>(&read)) return *failure;
    const MetalinkFile& file = std::get<MetalinkFile>(read);
    image.url = file.urls.first();
    image.mirrors = file.urls.mid(1) + request.mirrors;
    image.name = fileNameOf(image.url);
  }
  if (request.resolved) {
    image.url = request.resolved->image;
    image.mirrors = request.resolved->mirrors + request.mirrors;
    image.name = fileNameOf(image.url);
    image.list = request.resolved->list;
    image.listUrl = request.resolved->listUrl;
    image.listCopies = request.resolved->copies;
    image.imageSignature = request.resolved->imageSignature;
  }
  if (image.name.isEmpty()) return DownloadFailure{.kind = DownloadFailure::Kind::httpStatus, .status = 404};
  if (!request.resolved) {
    const auto found = findPublishedChecksumOnline(
        {.image = image.url, .folder = image.listCopies->path(), .extraCertificates = request.extraCertificates}, stop);
    if (const auto* failure = std::get_if<DownloadFailure>(&found)) return *failure;
    const FoundOnline& online = std::get<FoundOnline>(found);
    image.list = online.list;
    image.listUrl = online.listUrl;
    image.indexRead = online.indexRead;
  }

  QString kept = request.saveAs;
  std::optional<qint64> size;
  if (kept.isEmpty()) {
    const ImageCache cache(request.cacheFolder);
    // Kept under the publisher's digest: the copy is the one the list names,
    // which the write (or the check before it) proves again.
    image.key = image.list ? ImageCache::keyForDigest(image.list->entry.digest) : ImageCache::keyForAddress(image.url);
    if (image.key.isEmpty()) image.key = ImageCache::keyForAddress(image.url);
    const QString folder = cache.folderFor(image.key);
    kept = folder + u'/' + image.name;
    if (image.list && QFileInfo(kept).isFile() && !QFileInfo(kept).isSymLink()) {
      image.path = kept;
      cache.touch(image.key);
      return image;
    }
    if (!QDir().mkpath(folder)) return DownloadFailure{.kind = DownloadFailure::Kind::cantWrite, .detail = folder};
    // Without a list nothing says a copy is the server's file now: fetched again.
    if (!image.list) QFile::remove(kept);
    // Where it lands: the cache, to stay there where the policy and the room
    // allow; else only while it is written, on the cache's disk or the
    // temporary folder's, whichever has the room.
    const auto sized = sizeOf(image.url, request.extraCertificates);
    if (const auto* failure = std::get_if<DownloadFailure>(&sized); failure && image.mirrors.isEmpty()) return *failure;
    const auto* known = std::get_if<std::optional<qint64>>(&sized);
    size = known ? *known : std::nullopt;
    const qint64 have = QFileInfo(kept + QStringLiteral(".part")).size();
    image.keeping =
        image.list && request.policy.enabled && (!size || (*size <= request.policy.cap && cache.mayKeep(*size - have, request.policy)));
    image.noRoomToKeep = image.list && request.policy.enabled && !image.keeping;
    if (size && !image.keeping && !roomFor(folder, *size - have)) {
      const QString temporary = platform::locations().temporaryDirectory;
      if (!roomFor(temporary, *size)) return DownloadFailure{.kind = DownloadFailure::Kind::noRoom, .size = *size};
      image.elsewhere = std::make_shared<QTemporaryDir>(temporary + QStringLiteral("/quorvel-download-XXXXXX"));
      if (!image.elsewhere->isValid()) return DownloadFailure{.kind = DownloadFailure::Kind::cantWrite, .detail = temporary};
      kept = image.elsewhere->filePath(image.name);
    }
  }
  // A digest its publisher signed, of the file itself, judges any mirror's bytes.
  const bool pinned = image.list && !image.list->ofContent && !image.list->contradictory &&
                      image.list->signature.kind == SignatureVerdict::Kind::good;
  image.download = std::make_shared<ImageDownload>(DownloadRequest{.url = image.url,
                                                                   .destination = kept,
                                                                   .retries = request.retries,
                                                                   .stall = request.stall,
                                                                   .extraCertificates = request.extraCertificates,
                                                                   .mirrors = image.mirrors,
                                                                   .digestPinned = pinned});
  image.path = image.download->partPath();
  // An xz file keeps its content's size in its index at the end: fetched
  // apart, the size is known before the erase, as a local file's is.
  if (size && image.name.endsWith(QStringLiteral(".xz"), Qt::CaseInsensitive)) {
    const qint64 offset = std::max<qint64>(0, *size - 1024 * 1024);
    if (const auto end = fetchEnd(image.url, offset, request.extraCertificates); end && offset + end->size() == *size)
      image.download->arrival()->knowTail({offset, *end});
  }
  return image;
}

void settleWebImage(WebImage& image, const WebImageRequest& request) {
  if (!request.saveAs.isEmpty()) return;
  ImageCache cache(request.cacheFolder);
  if (image.download) {
    image.download->stop();
    const DownloadOutcome outcome = image.download->wait();
    // A temporary copy goes with its folder.
    if (image.elsewhere) return;
    const bool done = std::holds_alternative<DownloadDone>(outcome);
    // An unfinished one stays to be resumed, unless nothing is to be kept.
    if ((done && !image.keeping) || !request.policy.enabled) {
      cache.remove(image.key);
      return;
    }
    if (done) cache.makeRoom(0, image.key, request.policy);
  }
  cache.touch(image.key);
}

}  // namespace quorvel
