// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/checksums/ChecksumSearch.h"

#include "core/system/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Far above any distribution's list; a bigger file isn't one.
constexpr qint64 maximumSize = 4 * 1024 * 1024;
// A detached signature is a few hundred bytes a key.
constexpr qint64 maximumSignatureSize = 1024 * 1024;
// A folder of downloads may hold many lists for other images.
constexpr int maximumCandidates = 32;

// A name the local search would find among a folder's files by its pattern
// (QDir's name filters, which ignore case).
bool namedLikeAList(const QString& name) {
  if (name.endsWith(QLatin1String("CHECKSUM"), Qt::CaseInsensitive)) return true;
  for (const char* suffix : {".sha256", ".sha256sum", ".sha512", ".sha512sum"})
    if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return true;
  return false;
}

QStringList candidates(const QString& image, const QStringList& folderEntries) {
  QStringList names;
  for (const char* suffix : {".sha256", ".sha256sum", ".sha512", ".sha512sum", ".sha256.txt", "-CHECKSUM", ".CHECKSUM"})
    names << image + QLatin1String(suffix);
  names << QStringLiteral("SHA256SUMS") << QStringLiteral("SHA512SUMS") << QStringLiteral("sha256sum.txt")
        << QStringLiteral("sha256sums.txt") << QStringLiteral("SHA256SUMS.txt") << QStringLiteral("CHECKSUM")
        << QStringLiteral("CHECKSUMS.TXT");
  int added = 0;
  for (const QString& other : folderEntries) {
    if (!namedLikeAList(other) || names.contains(other)) continue;
    if (++added > maximumCandidates) break;
    names << other;
  }
  return names;
}

}  // namespace

std::optional<QByteArray> readSmallFile(const QString& path, qint64 limit) {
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
  contents.truncate(filled);
  return contents;
}

QString contentName(const QString& imageName) {
  for (const char* suffix : {".xz", ".gz", ".bz2", ".zst", ".zip"}) {
    if (imageName.endsWith(QLatin1String(suffix)) && imageName.size() > qsizetype(std::strlen(suffix)))
      return imageName.chopped(qsizetype(std::strlen(suffix)));
  }
  return {};
}

std::optional<PublishedChecksum> readPublishedChecksum(const QString& path, const QString& imagePath) {
  const QString candidate = QFileInfo(path).fileName();
  const QString name = QFileInfo(imagePath).fileName();
  const QString inner = contentName(name);
  const std::optional<QByteArray> text = readSmallFile(path, maximumSize);
  if (!text) return std::nullopt;
  // A list named after the image is about it: a bare digest, or the one
  // line of openSUSE's "…-Current.iso.sha256", which names the snapshot
  // the "Current" file stands for.
  const auto namedAfter = [&](const QString& file) {
    return !file.isEmpty() && (candidate.startsWith(file + u'.') || candidate.startsWith(file + u'-'));
  };
  const QString sole = namedAfter(name) ? name : namedAfter(inner) ? inner : QString();
  // What the list says of the image, its own name first.
  const auto lookUp = [&](const ChecksumList& list) -> std::optional<std::pair<ChecksumEntry, bool>> {
    if (const auto entry = list.entryFor(name)) return std::pair{*entry, false};
    if (!inner.isEmpty()) {
      if (const auto entry = list.entryFor(inner)) return std::pair{*entry, true};
    }
    if (!sole.isEmpty() && list.entries.size() == 1) return std::pair{list.entries.first(), sole == inner};
    return std::nullopt;
  };
  ChecksumList list = ChecksumList::parse(*text, sole);
  if (!lookUp(list)) return std::nullopt;

  PublishedChecksum found{path, {}, list.clearsigned, {}, {}, false, false};
  if (list.clearsigned) {
    // The publisher's word is only what gpgv says the signature covers:
    // never worked out again by hand from armor lines an attacker can bend.
    const SignedText checked = checkClearsigned(*text);
    found.signature = checked.signature;
    if (!checked.text.isEmpty()) list = ChecksumList::parse(checked.text, sole);
  } else {
    for (const char* suffix : {".gpg", ".sign", ".asc", ".sig"}) {
      const QString signature = path + QLatin1String(suffix);
      if (!QFileInfo(signature).exists()) continue;
      found.signaturePath = signature;
      // One that can't be read whole, or is no small regular file, is no signature.
      const std::optional<QByteArray> bytes = readSmallFile(signature, maximumSignatureSize);
      found.signature = bytes ? checkDetached(*text, *bytes) : SignatureVerdict{SignatureVerdict::Kind::bad, {}};
      break;
    }
  }
  const auto listed = lookUp(list);
  if (!listed) return std::nullopt;  // only outside what was signed: no one's word
  found.entry = listed->first;
  found.ofContent = listed->second;
  found.contradictory = list.contradicts(found.entry.fileName.section(u'/', -1));
  return found;
}

QStringList checksumListNames(const QString& imageName, const QStringList& folderEntries) {
  QStringList names = candidates(imageName, folderEntries);
  const QString inner = contentName(imageName);
  if (!inner.isEmpty()) {
    for (const QString& candidate : candidates(inner, folderEntries))
      if (!names.contains(candidate)) names << candidate;
  }
  return names;
}

std::optional<PublishedChecksum> findPublishedChecksum(const QString& imagePath) {
  const QFileInfo image(imagePath);
  const QDir folder = image.absoluteDir();
  const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& candidate : checksumListNames(image.fileName(), entries)) {
    const QString path = folder.filePath(candidate);
    if (path == image.absoluteFilePath()) continue;
    if (auto found = readPublishedChecksum(path, imagePath)) return found;
  }
  return std::nullopt;
}

}  // namespace quorvel
