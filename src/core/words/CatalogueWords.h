// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/catalogue/Resolution.h"

#include <QString>

namespace quorvel {

// Why an entry's current release can't be found, in the user's words.
QString describe(const ResolveFailure& failure);

// Why a catalogue at an address can't be shown, in the user's words.
QString describe(const CatalogueFetchFailure& failure);

// "Debian 13.1, from Quorvel's catalogue.": a release picked from a
// catalogue (`title`: its name and version), and whose list it is.
QString releaseText(const CatalogueEntry& entry, const QString& title);

// What vouches for an entry's image: its publisher's signature by a pinned
// key, or only the list its publisher serves over HTTPS.
QString vouchText(const CatalogueEntry& entry);

}  // namespace quorvel
