// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/catalogue/Catalogue.h"
#include "core/checksums/ChecksumSearch.h"
#include "core/checksums/ImageSignature.h"
#include "core/downloads/DownloadFailure.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

namespace quorvel {

// A catalogue entry's current release, as its publisher's own files say.
struct ResolvedEntry {
  QString id;
  QString release;  // the release folder picked (Ubuntu's "24.04.3", Fedora's "42"); empty where there is one folder
  QString version;  // from the image's name in the list
  QUrl image;
  QList<QUrl> mirrors;  // the recipe's mirror folders, with the image's name
  std::optional<qint64> size;  // of the download, where its list or its server says
  Proof proof = Proof::detachedList;
  // The list (its copy in `copies`), its signature judged against the
  // entry's pinned keys only; the image's line from the signed text.
  std::optional<PublishedChecksum> list;
  QUrl listUrl;
  std::shared_ptr<QTemporaryDir> copies;
  // detachedImage: the signature over the image, fetched beside it, with the pinned keys.
  std::optional<ImageSignature> imageSignature;

  friend bool operator==(const ResolvedEntry&, const ResolvedEntry&) = default;
};

// Why an entry's current release can't be found, as data.
struct ResolveFailure {
  enum class Kind {
    network,    // a fetch failed (`download`)
    noRelease,  // the releases' index shows no folder the pattern picks
    noList,     // the folder has no checksum list the recipe names
    noImage,    // the list names no image the pattern picks
    ambiguous,  // two images of the newest version (`detail`: their names)
    noKey,      // the release is newer than the keys bundled (`detail`: the release): it can't be checked
    keyUnreadable,  // a bundled key file is missing or unreadable (`detail`: its name)
    noSignature,    // the image's own signature isn't beside it
  };
  Kind kind = Kind::network;
  std::optional<DownloadFailure> download;
  QString detail;

  friend bool operator==(const ResolveFailure&, const ResolveFailure&) = default;
};

// Why a catalogue at an address can't be shown, as data.
struct CatalogueFetchFailure {
  enum class Kind {
    notHttps,    // only an https address is fetched: the list decides what is written
    network,     // `download` says why
    notAList,    // neither Quorvel's catalogue, Raspberry Pi's list nor Fedora's releases.json
    unusable,    // Quorvel's format with problems (`detail`: the first)
  };
  Kind kind = Kind::network;
  std::optional<DownloadFailure> download;
  QString detail;

  friend bool operator==(const CatalogueFetchFailure&, const CatalogueFetchFailure&) = default;
};

// "network", "noRelease", …: the log's words.
QString toText(ResolveFailure::Kind kind);
// "notHttps", "network", "notAList", "unusable".
QString toText(CatalogueFetchFailure::Kind kind);

}  // namespace quorvel
