// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/catalogue/Catalogue.h"
#include "core/catalogue/RaspberryPiList.h"

#include <QByteArrayView>
#include <QUrl>

#include <optional>

namespace quorvel {

// Raspberry Pi's list as catalogue entries, grouped by its categories: each
// image held to the list's digests, its entry saying whose list it is.
Catalogue catalogueOf(const RaspberryPiList& list, const QUrl& address);

// Fedora's releases.json (an array of {version, arch, variant, subvariant,
// link, sha256, size}): the newest release of each edition and
// architecture, held to the file's SHA-256. Absent where it isn't one.
std::optional<Catalogue> parseFedoraReleases(QByteArrayView json, const QUrl& address);

// "raspberry-pi-os-lite-64-bit": an id made of `words`, unique among `taken`.
QString entryId(const QStringList& words, QStringList& taken);

}  // namespace quorvel
