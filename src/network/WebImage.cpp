// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/WebImage.h"

#include "network/PublisherLists.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

QString fileNameOf(const QUrl& url) {
  const QString name = url.fileName(QUrl::FullyDecoded);
  // A name that could climb out of the cache's folder is no name.
  if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains(u'/') ||
      name.contains(u'\\') || name.endsWith(QStringLiteral(".part")))
    return {};
  return name;
}

std::variant<WebImage, DownloadFailure> openWebImage(const WebImageRequest& request, const std::function<bool()>& stop) {
  WebImage image{.url = request.url, .name = fileNameOf(request.url)};
  if (request.url.scheme() != QStringLiteral("https"))
    return DownloadFailure{.kind = DownloadFailure::Kind::notHttps, .detail = request.url.scheme()};
  if (image.name.isEmpty()) return DownloadFailure{.kind = DownloadFailure::Kind::httpStatus, .status = 404};
  image.listCopies = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvel-lists-XXXXXX"));
  if (!image.listCopies->isValid())
    return DownloadFailure{.kind = DownloadFailure::Kind::cantWrite, .detail = QDir::tempPath()};
  const auto found = findPublishedChecksumOnline(
      {.image = request.url, .folder = image.listCopies->path(), .extraCertificates = request.extraCertificates}, stop);
  if (const auto* failure = std::get_if<DownloadFailure>(&found)) return *failure;
  const FoundOnline& online = std::get<FoundOnline>(found);
  image.list = online.list;
  image.listUrl = online.listUrl;
  image.indexRead = online.indexRead;

  const ImageCache cache(request.cacheFolder);
  // Kept under the publisher's digest: the copy is the one the list names,
  // which the write (or the check before it) proves again.
  image.key = image.list ? ImageCache::keyForDigest(image.list->entry.digest) : ImageCache::keyForAddress(request.url);
  if (image.key.isEmpty()) image.key = ImageCache::keyForAddress(request.url);
  const QString folder = cache.folderFor(image.key);
  const QString kept = folder + u'/' + image.name;
  if (image.list && QFileInfo(kept).isFile() && !QFileInfo(kept).isSymLink()) {
    image.path = kept;
    cache.touch(image.key);
    return image;
  }
  if (!QDir().mkpath(folder)) return DownloadFailure{.kind = DownloadFailure::Kind::cantWrite, .detail = folder};
  // Without a list nothing says a copy is the server's file now: fetched again.
  if (!image.list) QFile::remove(kept);
  image.download = std::make_shared<ImageDownload>(DownloadRequest{.url = request.url,
                                                                   .destination = kept,
                                                                   .retries = request.retries,
                                                                   .stall = request.stall,
                                                                   .extraCertificates = request.extraCertificates});
  image.path = image.download->partPath();
  return image;
}

void settleWebImage(WebImage& image, const WebImageRequest& request) {
  ImageCache cache(request.cacheFolder);
  if (image.download) {
    image.download->stop();
    const DownloadOutcome outcome = image.download->wait();
    const auto* done = std::get_if<DownloadDone>(&outcome);
    // The whole file already takes its room: what must stay free is the spare.
    const bool keep = done && image.list && done->size <= request.policy.cap && cache.mayKeep(0, request.policy);
    if ((done && !keep) || !request.policy.enabled) {
      cache.remove(image.key);
      return;
    }
    if (done) cache.makeRoom(0, image.key, request.policy);
  }
  cache.touch(image.key);
}

}  // namespace quorvel
