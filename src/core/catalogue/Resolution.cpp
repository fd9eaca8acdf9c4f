// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/catalogue/Resolution.h"

namespace quorvel {

// Turns the kinds of the two failure enums into fixed words, each spelled like its enumerator.
// Neither switch has a default, so a compiler that warns of unhandled enumerators can point out a
// kind added without a word.
QString toText(ResolveFailure::Kind kind) {
  using K = ResolveFailure::Kind;
  switch (kind) {
    case K::network: return QStringLiteral("network");
    case K::noRelease: return QStringLiteral("noRelease");
    case K::noList: return QStringLiteral("noList");
    case K::noImage: return QStringLiteral("noImage");
    case K::ambiguous: return QStringLiteral("ambiguous");
    case K::noKey: return QStringLiteral("noKey");
    case K::keyUnreadable: return QStringLiteral("keyUnreadable");
    case K::noSignature: return QStringLiteral("noSignature");
  }
  // Reached only by a value that is none of the enumerators; gives a null string.
  return {};
}

QString toText(CatalogueFetchFailure::Kind kind) {
  using K = CatalogueFetchFailure::Kind;
  switch (kind) {
    case K::notHttps: return QStringLiteral("notHttps");
    case K::network: return QStringLiteral("network");
    case K::notAList: return QStringLiteral("notAList");
    case K::unusable: return QStringLiteral("unusable");
  }
  return {};
}

}  // namespace quorvel
