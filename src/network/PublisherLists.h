// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/ChecksumSearch.h"
#include "core/downloads/DownloadFailure.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

namespace quorvel {

// Where to look for the publisher's checksum list of an image on the web.
struct OnlineListSearch {
  QUrl image;                     // https://host/dir/name.iso
  QString folder;                 // an empty folder of the caller's: fetched lists are kept there under their own names
  QStringList extraCertificates;  // PEM files trusted beside the system's (a test's own CA)

  friend bool operator==(const OnlineListSearch&, const OnlineListSearch&) = default;
};

struct FoundOnline {
  std::optional<PublishedChecksum> list;  // its `path` is the copy in `folder`
  QUrl listUrl;                           // where it was fetched from (empty: none found)
  bool indexRead = false;                 // the directory gave an index page

  friend bool operator==(const FoundOnline&, const FoundOnline&) = default;
};

// The first checksum list beside the image on its server that lists it, as
// `findPublishedChecksum` finds one beside a local image: the same names in
// the same order, each list's signature fetched beside it and checked, the
// list judged by `readPublishedChecksum`. Where the image's folder gives an
// index page that lists the image, only the names it lists are asked for,
// and the lists known by their pattern (Fedora's *-CHECKSUM) are found
// too; otherwise the fixed names are tried one by one. A name the server
// doesn't have (404, 410) is passed over; any other answer that isn't the
// file (an HTTP error, an untrusted certificate, a redirect to http) ends
// the search with it, so that no list is missed for a server's fault.
// Blocks, on event loops of its own; `stop` ends it within moments.
std::variant<FoundOnline, DownloadFailure> findPublishedChecksumOnline(const OnlineListSearch& search,
                                                                       const std::function<bool()>& stop);

}  // namespace quorvel
