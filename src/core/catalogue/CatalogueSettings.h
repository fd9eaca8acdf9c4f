// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

#include <optional>

class QSettings;

namespace quorvel {

// Why an address can't be a catalogue's.
enum class CatalogueAddressProblem {
  notAnAddress,  // no host to fetch from
  notSecure,     // anything but https: a list of images must come untampered
};

// What is wrong with `address` as a catalogue's address; none for an https
// address with a host, or for an empty one (no catalogue of the user's).
std::optional<CatalogueAddressProblem> catalogueAddressProblem(const QUrl& address);

// The address of a catalogue the user adds to the bundled one, as settings
// keep it (catalogue/address); empty where none is set, or where the one
// kept isn't usable.
QUrl catalogueAddressFrom(const QSettings& settings);
// Saves it, or forgets it where it is empty; refuses (false) an unusable one.
bool saveCatalogueAddress(QSettings& settings, const QUrl& address);
// The same in Quorvel's own settings file.
QUrl savedCatalogueAddress();
bool saveCatalogueAddress(const QUrl& address);

}  // namespace quorvel
