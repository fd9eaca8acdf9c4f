// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/catalogue/Resolution.h"
#include "core/checksums/ChecksumSearch.h"
#include "core/downloads/ImageCache.h"
#include "core/downloads/Metalink.h"
#include "network/ImageDownload.h"

#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quorvel {

struct WebImageRequest {
  QUrl url;  // the image's, or a metalink's (.meta4, .metalink) naming its mirrors
  QList<QUrl> mirrors;  // other addresses of the same file
  QString saveAs;       // a file of the user's to download to, instead of the cache
  // A catalogue entry's release, already found with its list judged by the
  // entry's pinned keys: no list is looked for beside the address.
  std::optional<ResolvedEntry> resolved;
  QString cacheFolder;
  CachePolicy policy;
  QStringList extraCertificates;
  int retries = 5;
  std::chrono::milliseconds stall{30'000};
};

// An image at a web address, ready to be read: the cache's copy where one
// is kept, else downloading, its bytes read as they arrive. What its
// publisher's list says is known before it is read.
struct WebImage {
  QUrl url;
  QString name;  // its file name on the server
  // What to read: the kept file, or the download's .part (its readers wait for its bytes).
  QString path;
  std::optional<PublishedChecksum> list;  // the publisher's list, fetched from beside it
  std::optional<ImageSignature> imageSignature;  // a catalogue entry's signature over the image itself
  QUrl listUrl;
  bool indexRead = false;  // the server's folder gave an index to look for lists in
  QString key;             // its name in the cache
  QList<QUrl> mirrors;     // where else it is served (a metalink's, the command line's)
  // Kept in the cache once written; else deleted then (the cache is off, no
  // list vouches for it, or the disk hasn't the room).
  bool keeping = false;
  bool noRoomToKeep = false;  // the user keeps downloads, but this one won't fit beside the room to spare
  std::shared_ptr<QTemporaryDir> elsewhere;  // where it downloads when the cache's disk has no room for it
  std::shared_ptr<ImageDownload> download;  // none where the cache had it
  std::shared_ptr<QTemporaryDir> listCopies;
};

// Finds the publisher's list beside `request.url` (and judges its
// signature), then takes the image from the cache where a copy is kept
// under the list's digest, or starts downloading it into the cache. Nothing
// of the image is waited for here. Blocks while the lists are fetched.
std::variant<WebImage, DownloadFailure> openWebImage(const WebImageRequest& request, const std::function<bool()>& stop);

// Once it has been written (or given up): the cache keeps a whole download
// only where the policy and the disk's room allow, and where a list vouches
// for it; it notes its use; a download still going on is stopped (its
// .part kept, to resume later).
void settleWebImage(WebImage& image, const WebImageRequest& request);

// "debian.iso" for https://host/path/debian.iso; empty where the address names no file.
QString fileNameOf(const QUrl& url);

}  // namespace quorvel
