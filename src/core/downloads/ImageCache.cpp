// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/downloads/ImageCache.h"

#include "core/system/FileDescriptor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Keeps downloaded images with the folders on disk as the only record: the methods that look up or
// remove entries open <root>/images anew and work from what they find there, with no index in
// memory. `contents` lists a folder, `entryIn` turns a key folder into a CachedImage and
// `removeFolder` deletes one. `touch` sets the time that `entries` sorts by, and `makeRoom`
// depends on that order to drop the longest unused first.
const QString partSuffix = QStringLiteral(".part");
const QString versionSuffix = QStringLiteral(".part.version");
const QString usedName = QStringLiteral("used");
const QString addressPrefix = QStringLiteral("address-");

bool isLowerHex(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// Cut to whole milliseconds: 5 s and 250,999,999 ns give 5250. Files changed within the same
// millisecond therefore compare as equal, which `entryIn` settles by name.
QDateTime modified(const struct stat& status) {
#if defined(__APPLE__)
  const timespec& time = status.st_mtimespec;
#else
  const timespec& time = status.st_mtim;
#endif
  return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000);
}

// A folder inside `at`, never through a symbolic link.
FileDescriptor openFolder(int at, const QString& name) {
  // O_NOFOLLOW guards only the last part of a path, so `name` must be a single component. Callers
  // pass names that `isKey` accepts, which hold no slash.
  return FileDescriptor(::openat(at, QFile::encodeName(name).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// <root>/images. The root may be a link (a cache folder moved to another
// disk); nothing in it is followed.
FileDescriptor openImages(const QString& root) {
  const FileDescriptor top(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return FileDescriptor(top.isOpen() ? ::openat(top.get(), "images", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1);
}

// What a folder holds, by name, each as lstat sees it.
std::vector<std::pair<QString, struct stat>> contents(int folder) {
  std::vector<std::pair<QString, struct stat>> found;
  // `closedir` closes the descriptor it was given, so the listing gets a copy and the caller's
  // stays open. Both share one read position: pass a freshly opened folder, since a second listing
  // of the same descriptor would start where the first ended.
  const int copy = ::dup(folder);
  if (copy < 0) return found;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return found;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    // An entry that vanished since it was listed is left out.
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    found.emplace_back(QFile::decodeName(name.c_str()), status);
  }
  ::closedir(listing);
  return found;
}

// The entry a key folder makes, if any: its image (the newest, should there
// be several), else the `.part` of one.
std::optional<CachedImage> entryIn(int folder, const QString& key, const QString& folderPath) {
  CachedImage image{.key = key};
  std::optional<struct stat> used, picked, part;
  QString partName;
  for (const auto& [name, status] : contents(folder)) {
    if (!S_ISREG(status.st_mode)) continue;
    // Counted before the name is looked at, so the `.part`, its version file and hidden files are
    // included: deleting the folder frees them too.
    image.size += status.st_size;
    if (name == usedName) {
      used = status;
    } else if (name.endsWith(versionSuffix)) {
      // Without this case the version file would pass for a finished image below.
      continue;
    } else if (name.endsWith(partSuffix)) {
      // A file called just ".part" would leave an empty image name.
      if (name.size() > partSuffix.size()) {
        part = status;
        partName = name.chopped(partSuffix.size());
      }
    } else if (!name.startsWith(u'.')) {  // a file manager's own files aren't the image
      // Equal times fall to the name that sorts first, so the choice doesn't hang on the order of
      // the listing.
      const bool newer = !picked || modified(status) > modified(*picked) ||
                         (modified(status) == modified(*picked) && name < image.name);
      if (newer) {
        picked = status;
        image.name = name;
      }
    }
  }
  // A finished image wins over a `.part`, even a newer one.
  if (picked) {
    image.path = folderPath + u'/' + image.name;
  } else if (part) {
    image.name = partName;
    image.path = folderPath + u'/' + partName + partSuffix;
    image.complete = false;
    picked = part;
  } else {
    return std::nullopt;
  }
  // An entry never touched counts as last used when its image or `.part` was last written.
  image.lastUsed = modified(used ? *used : *picked);
  return image;
}

struct Removal {
  qint64 freed = 0;
  bool whole = false;  // the folder is gone
};

// A key folder's regular files, then the folder itself. Links and anything
// else stay, and with them the folder.
Removal removeFolder(int images, const QString& key) {
  Removal removal;
  {
    const FileDescriptor folder = openFolder(images, key);
    if (!folder.isOpen()) return removal;
    for (const auto& [name, status] : contents(folder.get())) {
      if (!S_ISREG(status.st_mode)) continue;
      // unlinkat removes the name itself, whatever it has become meanwhile.
      if (::unlinkat(folder.get(), QFile::encodeName(name).constData(), 0) == 0) removal.freed += status.st_size;
    }
  }
  // Fails while anything is left inside, so a skipped link or a file that couldn't be deleted
  // shows up as `whole` being false, though `freed` may be above 0.
  removal.whole = ::unlinkat(images, QFile::encodeName(key).constData(), AT_REMOVEDIR) == 0;
  return removal;
}

}  // namespace

ImageCache::ImageCache(QString root) : root_(std::move(root)) {}

QString ImageCache::imagesFolder() const { return root_ + QStringLiteral("/images"); }

QString ImageCache::folderFor(const QString& key) const { return imagesFolder() + u'/' + key; }

QString ImageCache::keyForDigest(QByteArrayView hexDigest) {
  const QString key = QString::fromLatin1(hexDigest).toLower();
  // Two hex digits a byte: 64 for the 32 bytes of SHA-256, 128 for the 64 of SHA-512. Lowercasing
  // first gives one digest one folder, however it was written.
  if ((key.size() != 64 && key.size() != 128) || !isLowerHex(key)) return {};
  return key;
}

QString ImageCache::keyForAddress(const QUrl& url) {
  // The fragment never reaches the server: the same file either way.
  const QByteArray address = url.adjusted(QUrl::RemoveFragment).toEncoded();
  // The prefix holds letters and a dash that aren't hex, so this key can't equal a digest's.
  return addressPrefix + QString::fromLatin1(QCryptographicHash::hash(address, QCryptographicHash::Sha256).toHex().left(32));
}

// Also what keeps ".." and names with slashes away from the calls that open and delete folders.
bool ImageCache::isKey(const QString& key) {
  if (key.startsWith(addressPrefix)) {
    const QStringView hex = QStringView(key).mid(addressPrefix.size());
    return hex.size() == 32 && isLowerHex(hex);
  }
  return (key.size() == 64 || key.size() == 128) && isLowerHex(key);
}

std::vector<CachedImage> ImageCache::entries() const {
  std::vector<CachedImage> found;
  const FileDescriptor images = openImages(root_);
  if (!images.isOpen()) return found;
  for (const auto& [name, status] : contents(images.get())) {
    if (!S_ISDIR(status.st_mode) || !isKey(name)) continue;
    const FileDescriptor folder = openFolder(images.get(), name);
    if (!folder.isOpen()) continue;
    if (auto image = entryIn(folder.get(), name, folderFor(name))) found.push_back(std::move(*image));
  }
  std::sort(found.begin(), found.end(), [](const CachedImage& a, const CachedImage& b) {
    // The key breaks ties, so entries used at the same moment keep a fixed order.
    return a.lastUsed != b.lastUsed ? a.lastUsed > b.lastUsed : a.key < b.key;
  });
  return found;
}

std::optional<CachedImage> ImageCache::find(const QString& key) const {
  if (!isKey(key)) return std::nullopt;
  const FileDescriptor images = openImages(root_);
  if (!images.isOpen()) return std::nullopt;
  const FileDescriptor folder = openFolder(images.get(), key);
  if (!folder.isOpen()) return std::nullopt;
  return entryIn(folder.get(), key, folderFor(key));
}

void ImageCache::touch(const QString& key) const {
  if (!isKey(key)) return;
  const FileDescriptor images = openImages(root_);
  if (!images.isOpen()) return;
  const FileDescriptor folder = openFolder(images.get(), key);
  if (!folder.isOpen()) return;
  // Non-blocking: a pipe planted under the name fails to open instead of waiting for a reader.
  const FileDescriptor used(::openat(folder.get(), QFile::encodeName(usedName).constData(),
                                     O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  struct stat status {};
  // A pipe that already has a reader does open, hence the check for a regular file. A null time
  // sets the file's times to now, which `entryIn` reads back as `lastUsed`.
  if (used.isOpen() && ::fstat(used.get(), &status) == 0 && S_ISREG(status.st_mode)) ::futimens(used.get(), nullptr);
}

bool ImageCache::remove(const QString& keyOrName) {
  QString key;
  // Text shaped like a key is taken as one, and file names aren't searched then.
  if (isKey(keyOrName)) {
    key = keyOrName;
  } else {
    for (const CachedImage& image : entries()) {
      if (image.name != keyOrName) continue;
      if (!key.isEmpty()) return false;  // two images of that name: which one is meant can't be told
      key = image.key;
    }
    if (key.isEmpty()) return false;
  }
  const FileDescriptor images = openImages(root_);
  return images.isOpen() && removeFolder(images.get(), key).whole;
}

qint64 ImageCache::clear() {
  const FileDescriptor images = openImages(root_);
  if (!images.isOpen()) return 0;
  qint64 freed = 0;
  // Bytes from a folder that couldn't go entirely still count.
  for (const auto& [name, status] : contents(images.get()))
    if (S_ISDIR(status.st_mode) && isKey(name)) freed += removeFolder(images.get(), name).freed;
  return freed;
}

bool ImageCache::mayKeep(qint64 size, const CachePolicy& policy) const {
  if (!policy.enabled || size < 0 || size > policy.cap) return false;
  // The cache folder may not be made yet: the volume it will be on.
  QString existing = root_;
  // Climbs to the nearest folder that exists; the top folder is its own parent, which ends the
  // loop.
  while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
    existing = QFileInfo(existing).absolutePath();
  const QStorageInfo volume(existing);
  if (!volume.isValid()) return false;
  const qint64 room = volume.bytesAvailable();
  // Subtracting after the first test avoids a sum that could overflow. With 5 GB to spare, a 6 GB
  // image needs 11 GB free: at 10 GB only 4 would be left, so it is refused.
  return room >= size && room - size >= policy.spare;
}

void ImageCache::makeRoom(qint64 incoming, const QString& keep, const CachePolicy& policy) {
  if (!policy.enabled) return;
  const std::vector<CachedImage> all = entries();
  // A negative, unknown size counts as 0, so what is already kept is still brought under the cap.
  qint64 total = std::max<qint64>(incoming, 0);
  for (const CachedImage& image : all)
    if (image.key != keep) total += image.size;
  if (total <= policy.cap) return;
  const FileDescriptor images = openImages(root_);
  if (!images.isOpen()) return;
  // From the back, the longest unused first. With a cap of 20 GB, 6 incoming and entries of 8, 5
  // and 4 (the oldest), the total is 23; removing the 4 makes it 19 and the loop stops.
  for (auto image = all.rbegin(); image != all.rend() && total > policy.cap; ++image) {
    if (image->key == keep) continue;
    // Takes off what was really freed rather than the listed size, so a folder that couldn't be
    // emptied makes the loop go on to the next entry.
    total -= removeFolder(images.get(), image->key).freed;
  }
}

}  // namespace quorvel
