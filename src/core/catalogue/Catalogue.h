// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

namespace quorvel {

// How a publisher lets an image be proven theirs.
enum class Proof {
  detachedList,     // a checksum list with a detached signature (Debian, Ubuntu, Mint, openSUSE)
  clearsignedList,  // a clearsigned checksum list (Fedora)
  detachedImage,    // a detached signature over the image itself (Arch)
  httpsList,        // a checksum list served over HTTPS, signed by nobody Quorvel can pin
};

// "detached-list", "clearsigned-list", "detached-image", "https-list": the file's words.
QString toText(Proof proof);

// A public key bundled beside the catalogue, held to the fingerprints it must carry.
struct PinnedKey {
  QString file;              // beside the catalogue, in its keys/ folder
  QStringList fingerprints;  // 40 upper-case hex digits each: the primary keys the file must hold
  QString release;           // the only release it signs (Fedora's, one key each); empty: any

  friend bool operator==(const PinnedKey&, const PinnedKey&) = default;
};

// How to find a publisher's current release, rather than a fixed version.
struct Recipe {
  // Where the publisher lists its releases, one folder each ("https://releases.ubuntu.com/"),
  // and the pattern that picks a release's folder name out of that index
  // (its first group: the release, newest by version order). Empty: one folder.
  QUrl releases;
  QString releasePattern;
  // The folder that holds the image and its list; "{release}" stands for the release picked.
  QString folder;
  // The checksum list's name, or a pattern over the folder's index (`listPattern`)
  // where the name carries a version (Fedora's "…-40-1.14-x86_64-CHECKSUM").
  QString list;
  QString listPattern;
  QString signature;  // detachedList: the list's signature's name; detachedImage: the suffix after the image's name (".sig")
  Proof proof = Proof::detachedList;
  // Picks the image out of the list's names: its first group is the version.
  QString image;
  // Where the images are, where not beside their list (a project whose
  // downloads another site serves); "{release}" and "{version}" stand for
  // what was picked. Empty: the list's folder.
  QString imageFolder;
  QList<PinnedKey> keys;
  QList<QUrl> mirrors;  // folders that serve the same files

  friend bool operator==(const Recipe&, const Recipe&) = default;
};

// An image another list names outright, with its digests (Raspberry Pi's
// list, Fedora's releases.json): nothing to resolve, nobody's signature.
struct ListedImage {
  QUrl url;
  QString version;
  QDate released;
  std::optional<qint64> size;  // of the download
  QByteArray downloadSha256;   // lower-case hex; empty where the list gives none
  QByteArray contentSha256;    // of the decompressed image; empty where the download is the image
  QString contentName;         // the decompressed image's name ("….img" of "….img.xz")
  QString publisher;           // whose list it is: "Raspberry Pi", or its server's name
  QUrl list;                   // where the list is
  QString initFormat;          // how the system takes a set-up, as the list says ("systemd", "cloudinit", "cloudinit-rpi")

  friend bool operator==(const ListedImage&, const ListedImage&) = default;
};

struct CatalogueEntry {
  QString id;  // "debian-netinst": what the command line names it by
  QString group;
  QString name;
  QString description;
  QStringList architectures;
  Recipe recipe;
  // Where each fact comes from, and how strongly it is established.
  QString source;
  // The catalogue it comes from, where not Quorvel's own.
  QUrl catalogue;
  // From another list: its image, named outright; the recipe is unused.
  std::optional<ListedImage> listed;

  friend bool operator==(const CatalogueEntry&, const CatalogueEntry&) = default;
};

struct CatalogueGroup {
  QString id;
  QString name;

  friend bool operator==(const CatalogueGroup&, const CatalogueGroup&) = default;
};

// Another's list whose images the catalogue shows in one of its groups
// (Raspberry Pi's): fetched when the catalogue is shown, never bundled.
struct CatalogueList {
  QString group;
  QUrl address;

  friend bool operator==(const CatalogueList&, const CatalogueList&) = default;
};

struct Catalogue {
  QDate date;  // when its facts were last gathered
  QList<CatalogueGroup> groups;
  QList<CatalogueEntry> entries;
  QList<CatalogueList> lists;

  friend bool operator==(const Catalogue&, const Catalogue&) = default;

  const CatalogueEntry* find(const QString& id) const;
};

// What makes a catalogue file unusable, with where.
struct CatalogueProblem {
  QString where;  // "entries[3].recipe.image", or "" for the file as a whole
  QString what;   // in the log's words

  friend bool operator==(const CatalogueProblem&, const CatalogueProblem&) = default;
};

// Reads and checks a catalogue file: its JSON, every recipe well formed
// (patterns that compile with one group, https only, a known proof with what
// it needs, keys for every proof but https-list, fingerprints of 40 hex
// digits), every id unique. Every problem is listed, not the first only.
std::variant<Catalogue, QList<CatalogueProblem>> parseCatalogue(QByteArrayView json);

// The catalogue file at `path` (its keys in the keys/ folder beside it), read and checked.
std::variant<Catalogue, QList<CatalogueProblem>> readCatalogue(const QString& path);

}  // namespace quorvel
