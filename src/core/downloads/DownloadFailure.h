// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorvel {

// Why a download ended without the whole file, as data; its words are made at the edge.
struct DownloadFailure {
  enum class Kind {
    notHttps,          // the address isn't https://
    unreachable,       // no connection (`detail`: the network's words)
    httpStatus,        // the server answered `status` (404, 500, …)
    tls,               // the server's certificate can't be trusted (`detail`: why)
    insecureRedirect,  // sent on to an address that isn't https://
    tooManyRedirects,
    encoded,           // the body came compressed (`detail`: its Content-Encoding), so not the file's own bytes
    longerThanAnnounced,  // more bytes than its Content-Length said
    rangeIgnored,      // a resumed request answered from the start
    changed,           // the file on the server changed between requests
    stalled,           // retries exhausted after dropped connections or stalls
    webPage,           // an HTML page came where a file was asked for (an error page, a site's "download" page)
    cantWrite,         // the file on this computer couldn't be written (`detail`: its path)
    noRoom,            // no disk here has room for the file (`size`: what it needs)
    stopped,
  };
  Kind kind = Kind::unreachable;
  int status = 0;
  QString detail;
  qint64 size = -1;

  friend bool operator==(const DownloadFailure&, const DownloadFailure&) = default;
};

// "httpStatus" and so on: how the log names a failure.
QString toText(DownloadFailure::Kind kind);

}  // namespace quorvel
