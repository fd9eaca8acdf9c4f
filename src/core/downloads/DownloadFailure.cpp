// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/downloads/DownloadFailure.h"

namespace quorvel {

// Gives each failure kind a fixed name, spelled like its enumerator, for the log rather than for
// the user; a kind added to the enumeration needs its case here too.
QString toText(DownloadFailure::Kind kind) {
  using K = DownloadFailure::Kind;
  // There is no `default`, so a compiler that checks switches over enumerations can point out a
  // kind without a case.
  switch (kind) {
    case K::notHttps: return QStringLiteral("notHttps");
    case K::unreachable: return QStringLiteral("unreachable");
    case K::httpStatus: return QStringLiteral("httpStatus");
    case K::tls: return QStringLiteral("tls");
    case K::insecureRedirect: return QStringLiteral("insecureRedirect");
    case K::tooManyRedirects: return QStringLiteral("tooManyRedirects");
    case K::encoded: return QStringLiteral("encoded");
    case K::longerThanAnnounced: return QStringLiteral("longerThanAnnounced");
    case K::rangeIgnored: return QStringLiteral("rangeIgnored");
    case K::changed: return QStringLiteral("changed");
    case K::stalled: return QStringLiteral("stalled");
    case K::webPage: return QStringLiteral("webPage");
    case K::noRoom: return QStringLiteral("noRoom");
    case K::cantWrite: return QStringLiteral("cantWrite");
    case K::stopped: return QStringLiteral("stopped");
  }
  // Reached only by a value outside the enumeration, which gets an empty string.
  return {};
}

}  // namespace quorvel
