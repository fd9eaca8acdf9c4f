// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/CatalogueWords.h"

#include "core/words/DownloadWords.h"
#include "core/words/Localization.h"

namespace quorvel {

// Words what the catalogue code found out: why a release or a catalogue can't be had, where a
// picked release comes from, and what vouches for its image. Network trouble is handed on to the
// DownloadFailure words, so it reads as it does in a download. The last two functions look at
// `listed` first, so an entry from a publisher's list reaches neither the catalogue's address nor
// the recipe's proof.
QString describe(const ResolveFailure& failure) {
  using K = ResolveFailure::Kind;
  switch (failure.kind) {
    // A failure that carries no download details is worded as a default-constructed
    // DownloadFailure, so the optional is not read while empty.
    case K::network: return failure.download ? describe(*failure.download) : describe(DownloadFailure{});
    case K::noRelease: return L("The publisher's folder shows no release Quorvel knows how to find. Quorvel may need an update.");
    case K::noList: return L("The publisher's checksum list isn't where it used to be. Quorvel may need an update.");
    case K::noImage: return L("The publisher's checksum list names no image of this kind. Quorvel may need an update.");
    case K::ambiguous:
      return fill(L("The publisher's files name two images of the newest release (%@): Quorvel doesn't guess which."), {failure.detail});
    case K::noKey:
      return fill(L("Release %@ is newer than the keys Quorvel knows for it, so it can't be checked. Update Quorvel, or download it yourself."),
                  {failure.detail});
    case K::keyUnreadable: return fill(L("Quorvel's key file %@ is missing. Reinstall Quorvel."), {failure.detail});
    case K::noSignature: return L("The publisher's signature isn't beside the image, so nothing vouches for it. Quorvel may need an update.");
  }
  return {};
}

QString describe(const CatalogueFetchFailure& failure) {
  using K = CatalogueFetchFailure::Kind;
  switch (failure.kind) {
    case K::notHttps: return fill(L("Quorvel reads a catalogue only from an https address, not %@."), {failure.detail});
    case K::network: return failure.download ? describe(*failure.download) : describe(DownloadFailure{});
    case K::notAList:
      return L("This address gives no catalogue Quorvel can read: Quorvel's own, Raspberry Pi's list or Fedora's releases.json.");
    case K::unusable: return fill(L("This catalogue can't be used (%@)."), {failure.detail});
  }
  return {};
}

QString releaseText(const CatalogueEntry& entry, const QString& title) {
  if (entry.listed) return fill(L("%@, from the list %@ publishes."), {title, entry.listed->publisher});
  // Order matters: a listed entry has been answered above, one with an address is named by its
  // host without the path, and one with neither counts as Quorvel's own.
  if (!entry.catalogue.isEmpty()) return fill(L("%@, from the catalogue at %@."), {title, entry.catalogue.host()});
  return fill(L("%@, from Quorvel's catalogue."), {title});
}

QString vouchText(const CatalogueEntry& entry) {
  if (entry.listed) {
    // The match is exact, case included; another spelling takes the general sentence below, which
    // is a separate text for L() to look up.
    if (entry.listed->publisher == QStringLiteral("Raspberry Pi")) return L("Checked against the list Raspberry Pi publishes");
    return fill(L("Checked against the list %@ publishes"), {entry.listed->publisher});
  }
  switch (entry.recipe.proof) {
    case Proof::detachedList:
    case Proof::clearsignedList: return L("Signed by its publisher");
    case Proof::detachedImage: return L("The image is signed by its publisher");
    case Proof::httpsList: return L("Checked against the list its publisher serves (not signed)");
  }
  return {};
}

}  // namespace quorvel
