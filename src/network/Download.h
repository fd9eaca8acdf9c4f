// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/downloads/Arrival.h"
#include "core/downloads/DownloadFailure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

namespace quorvel {

// One file fetched over HTTPS to `destination`: written first as
// `destination.part` (with what the server called that version, so a later
// try resumes it with Range and If-Range), renamed when whole.
struct DownloadRequest {
  QUrl url;
  QString destination;
  int retries = 5;                         // after a dropped connection or a stall
  std::chrono::milliseconds stall{30'000};  // no byte for this long: a stall
  QStringList extraCertificates;           // PEM files trusted beside the system's (a test's own CA)
  // An image, never a web page: an HTML answer (an error page sent with 200,
  // a site's "download" page) fails as `webPage`.
  bool refusePages = false;
  // Told of every byte written to the .part, for readers that follow it.
  std::shared_ptr<Arrival> arrival;
  // Other addresses of the same file (a metalink's, a publisher's mirrors),
  // tried in turn once one fails or keeps stalling.
  QList<QUrl> mirrors;
  // The file's digest is held by its publisher's signed list, checked as it
  // is read: a mirror may then serve it over plain http, and one mirror may
  // go on where another stopped (the digest, not a server's version tag,
  // says whether the bytes are right).
  bool digestPinned = false;
};

struct DownloadProgress {
  qint64 done = 0;
  std::optional<qint64> total;
  int retry = 0;  // waiting for the network: which try this is (0: none)

  friend bool operator==(const DownloadProgress&, const DownloadProgress&) = default;
};

struct DownloadDone {
  qint64 size = 0;
  qint64 resumedAt = 0;  // bytes the .part held when this run began
  QUrl servedBy;         // the address the end came from (a mirror, perhaps)

  friend bool operator==(const DownloadDone&, const DownloadDone&) = default;
};

using DownloadOutcome = std::variant<DownloadDone, DownloadFailure>;

// Runs the download to its end, on an event loop of its own, with its own
// network manager (so no connection, and no TLS decision, is shared with
// another download). Every request asks for the file's own bytes (no
// Content-Encoding); TLS errors are never ignored; a redirect may only go to
// https. `progress` hears how far it is; `stop` ends it at the next byte.
DownloadOutcome download(const DownloadRequest& request, const std::function<void(const DownloadProgress&)>& progress,
                         const std::function<bool()>& stop);

// The file's size as the server gives it to a HEAD request (redirects
// followed as a download follows them); absent where it says none (or
// doesn't answer HEAD). A failure only for what a download would fail on
// too: a missing file, an untrusted certificate, a redirect to http.
std::variant<std::optional<qint64>, DownloadFailure> sizeOf(const QUrl& url, const QStringList& extraCertificates);

// The file's bytes from `offset` to its end (a Range request), where the
// server answers with just those; absent otherwise.
std::optional<QByteArray> fetchEnd(const QUrl& url, qint64 offset, const QStringList& extraCertificates);

}  // namespace quorvel
