// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/DownloadWords.h"

#include "core/words/ByteCount.h"
#include "core/words/Localization.h"

#include <algorithm>

namespace quorvel {

// Words a download for the user: describe() gives the reason it ended, downloadText() the line
// shown while it runs. Neither keeps state between calls, so a progress line depends on the
// Arrival::State and speed passed in, and on the language. Sizes and speeds go through
// formatBytes(), which keeps their units and rounding alike.
QString describe(const DownloadFailure& failure) {
  using K = DownloadFailure::Kind;
  switch (failure.kind) {
    case K::notHttps:
      // The detail is shown with a colon after it: "http" reads as "http:".
      return fill(L("Quorvel downloads only from secure addresses (https://). This one begins with %@."), {failure.detail + u':'});
    case K::unreachable:
      return fill(L("Quorvel couldn't reach the server (%@). Check the network, then try again."), {failure.detail});
    case K::httpStatus:
      // 404 and 410 both say the file isn't there, so trying later is not suggested; another
      // status, such as 503, is shown by its number.
      if (failure.status == 404 || failure.status == 410)
        return L("The server has no file at this address. The address may be out of date.");
      return fill(L("The server answered with error %@. Try again later."), {QString::number(failure.status)});
    case K::tls:
      return fill(L("The server's certificate can't be trusted (%@). Nothing was taken from it."), {failure.detail});
    case K::insecureRedirect:
      return L("The server sent Quorvel on to an address that isn't secure. Nothing was taken from it.");
    case K::tooManyRedirects: return L("The server sent Quorvel on too many times. The address may be out of date.");
    case K::encoded:
      return fill(L("The server sent the file compressed (%@), not as it is. Try another server."), {failure.detail});
    case K::longerThanAnnounced: return L("The server sent more than the size it gave. Try another server.");
    case K::rangeIgnored: return L("The download broke off, and the server can't go on from there. Try again.");
    case K::changed: return L("The file on the server changed during the download. Try again.");
    case K::stalled: return L("The download kept breaking off. Check the network, then try again.");
    case K::webPage: return L("This address gives a web page, not an image. Copy the link to the image itself.");
    case K::cantWrite: return fill(L("Quorvel couldn't save the download in %@. Free some space, then try again."), {failure.detail});
    case K::noRoom:
      return fill(L("There's no room on this computer for the download (%@). Free some space, then try again."),
                  {formatBytes(failure.size)});
    case K::stopped: return L("The download was stopped.");
  }
  return {};
}

}  // namespace quorvel

namespace quorvel {

QString downloadText(const QString& name, const Arrival::State& state, double bytesPerSecond) {
  // A retry comes before everything else: while one is counted, neither bytes, percentage nor
  // speed is shown.
  if (state.retry > 0)
    return fill(L("Waiting for the network… (retry %@ of %@)"), {QString::number(state.retry), QString::number(state.retries)});
  // A speed of zero or less leaves this empty, so the line simply ends earlier; 12,300,000 gives "
  // (12.3 MB/s)" where the decimal separator is a point.
  const QString speed =
      bytesPerSecond > 0 ? QStringLiteral(" (") + fill(L("%@/s"), {formatBytes(qint64(bytesPerSecond))}) + u')' : QString();
  // Where the image's name shows already (the window), the line goes without it.
  if (!state.total || *state.total <= 0)
    return (name.isEmpty() ? fill(L("Downloading… %@"), {formatBytes(state.have)})
                           : fill(L("Downloading %@… %@"), {name, formatBytes(state.have)})) +
           speed;
  // The check above keeps the divisor positive. Integer division rounds down, so 999 of 1000 bytes
  // show as 99% and 100% waits for the last byte; the cap holds the figure there if more arrives
  // than the total.
  const QString percent = QString::number(static_cast<int>(std::min<qint64>(state.have * 100 / *state.total, 100)));
  return (name.isEmpty() ? fill(L("Downloading… %d%%"), {percent}) : fill(L("Downloading %@… %d%%"), {name, percent})) + speed;
}

}  // namespace quorvel
