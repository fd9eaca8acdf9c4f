// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ChecksumSearch.h"

#include "core/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Far above any distribution's list; a bigger file isn't one.
constexpr qint64 maximumSize = 4 * 1024 * 1024;
// A folder of downloads may hold many lists for other images.
constexpr int maximumCandidates = 32;

// The order is the priority, since findPublishedChecksum stops at the first list that has the
// image: names built from the image's own come first ("a.iso" gives "a.iso.sha256", then
// "a.iso.sha256sum"), then the usual shared names, then whatever else in the folder matches the
// patterns, sorted by name. The fixed names are offered without looking whether they exist.
QStringList candidates(const QDir& folder, const QString& image) {
  QStringList names;
  for (const char* suffix : {".sha256", ".sha256sum", ".sha512", ".sha512sum", ".sha256.txt", "-CHECKSUM", ".CHECKSUM"})
    names << image + QLatin1String(suffix);
  names << QStringLiteral("SHA256SUMS") << QStringLiteral("SHA512SUMS") << QStringLiteral("sha256sum.txt")
        << QStringLiteral("sha256sums.txt") << QStringLiteral("SHA256SUMS.txt") << QStringLiteral("CHECKSUM");
  const QStringList others = folder.entryList({QStringLiteral("*CHECKSUM"), QStringLiteral("*.sha256"),
                                               QStringLiteral("*.sha256sum"), QStringLiteral("*.sha512"),
                                               QStringLiteral("*.sha512sum")},
                                              QDir::Files | QDir::Hidden, QDir::Name);
  int added = 0;
  for (const QString& other : others) {
    if (names.contains(other)) continue;
    // Names already in the list were skipped above, so the cap counts new ones alone: the 33rd
    // ends the loop.
    if (++added > maximumCandidates) break;
    names << other;
  }
  return names;
}

}  // namespace

std::optional<QByteArray> readSmallFile(const QString& path, qint64 limit) {
  // O_NONBLOCK lets the open return at once on a FIFO without a writer. The checks below use the
  // open descriptor, so they concern the same file that is then read.
  FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status{};
  if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > limit)
    return std::nullopt;
  QByteArray contents(static_cast<qsizetype>(status.st_size), Qt::Uninitialized);
  qint64 filled = 0;
  while (filled < contents.size()) {
    const ssize_t got = ::read(file.get(), contents.data() + filled, static_cast<size_t>(contents.size() - filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += got;
  }
  // The size was taken before reading: if the file shrank since, the uninitialized tail is cut off
  // here, and bytes added later are not read.
  contents.truncate(filled);
  return contents;
}

std::optional<PublishedChecksum> findPublishedChecksum(const QString& imagePath) {
  const QFileInfo image(imagePath);
  const QDir folder = image.absoluteDir();
  const QString name = image.fileName();
  for (const QString& candidate : candidates(folder, name)) {
    const QString path = folder.filePath(candidate);
    // An image whose own name fits one of the patterns would otherwise be read as a list.
    if (path == image.absoluteFilePath()) continue;
    const std::optional<QByteArray> text = readSmallFile(path, maximumSize);
    if (!text) continue;
    // A list named after the image is about it: a bare digest, or the one
    // line of openSUSE's "…-Current.iso.sha256", which names the snapshot
    // the "Current" file stands for.
    const bool namedAfterImage = candidate.startsWith(name + u'.') || candidate.startsWith(name + u'-');
    const ChecksumList list = ChecksumList::parse(*text, namedAfterImage ? name : QString());
    std::optional<ChecksumEntry> entry = list.entryFor(name);
    // Only a sole entry can be taken under another name; with two or more, nothing tells which one
    // is the image's.
    if (!entry && namedAfterImage && list.entries.size() == 1) entry = list.entries.first();
    if (!entry) continue;
    PublishedChecksum found{path, {}, list.clearsigned, *entry};
    if (!found.clearsigned) {
      // The first suffix with a file wins, so "SHA256SUMS.gpg" is preferred to "SHA256SUMS.sign".
      for (const char* suffix : {".gpg", ".sign", ".asc", ".sig"}) {
        if (QFileInfo(path + QLatin1String(suffix)).isFile()) {
          found.signaturePath = path + QLatin1String(suffix);
          break;
        }
      }
    }
    return found;
  }
  return std::nullopt;
}

}  // namespace quorvel
