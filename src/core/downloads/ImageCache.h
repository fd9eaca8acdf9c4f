// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace quorvel {

// One downloaded image in the cache, or one whose download hasn't ended.
struct CachedImage {
  QString key;   // its folder's name
  QString name;  // the file's name on the server
  QString path;  // the image file; for an incomplete one, its `.part`
  qint64 size = 0;  // all its folder's files hold: what deleting it frees
  QDateTime lastUsed;
  bool complete = true;  // false: only the `.part` of a download that stopped

  friend bool operator==(const CachedImage&, const CachedImage&) = default;
};

// What the user allows the cache: whether downloads are kept at all, the
// most all of them may take, and the room that must stay free beside one.
struct CachePolicy {
  bool enabled = true;
  qint64 cap = 20'000'000'000;
  qint64 spare = 5'000'000'000;

  friend bool operator==(const CachePolicy&, const CachePolicy&) = default;
};

// The downloaded images kept for the next stick, in the cache folder:
// <root>/images/<key>/<file name>, with the download's `.part` and
// `.part.version` while it runs and an empty `used` file whose time says
// when the image was last used. The key is the lowercase hex of the
// publisher's SHA-256 or SHA-512 digest, or "address-" and 32 hex digits of
// the address's SHA-256 for an image no list vouches for.
//
// Only regular files and the key folders under <root>/images are ever
// removed, through descriptors that follow no symbolic link: a link planted
// in the cache never makes it delete anything outside.
class ImageCache {
public:
  explicit ImageCache(QString root);

  // <root>/images/<key> (not made here).
  QString folderFor(const QString& key) const;
  // The key of an image whose publisher gives `hexDigest` (either case);
  // empty unless it is the hex of a SHA-256 or SHA-512 digest.
  static QString keyForDigest(QByteArrayView hexDigest);
  // The key of an image known only by its address.
  static QString keyForAddress(const QUrl& url);
  // Whether `key` is one the cache makes (a folder of another name isn't an entry).
  static bool isKey(const QString& key);

  // The entries, last used first; folders of other names, and links, are left out.
  std::vector<CachedImage> entries() const;
  std::optional<CachedImage> find(const QString& key) const;
  // Marks the entry used now.
  void touch(const QString& key) const;
  // Removes an entry, named by its key or its file name; false where the
  // name is no entry's, or several entries', or its files couldn't all go.
  bool remove(const QString& keyOrName);
  // Removes every entry; the bytes freed.
  qint64 clear();

  // Whether a download of `size` bytes may be kept: the cache is enabled, the
  // size is known and within the cap, and its volume has room for it and the
  // spare besides.
  bool mayKeep(qint64 size, const CachePolicy& policy) const;
  // Removes the entries used longest ago until they and `incoming` bytes fit
  // the cap, never `keep`: the incoming download's own key, whose folder's
  // files (its `.part`) count as part of `incoming` rather than twice.
  void makeRoom(qint64 incoming, const QString& keep, const CachePolicy& policy);

private:
  QString imagesFolder() const;

  QString root_;
};

}  // namespace quorvel
