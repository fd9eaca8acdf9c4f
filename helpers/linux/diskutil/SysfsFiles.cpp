// SPDX-License-Identifier: GPL-3.0-or-later
#include "SysfsFiles.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel::diskutil {

// Wraps the plain open, read, readdir, readlink and access calls so that callers deal in Qt
// strings and lists, with QFile translating file names both ways. Failure isn't told apart from
// absence: a file that can't be opened reads as empty, just as an empty one does. Each function
// closes what it opened before returning, so calls share no state.
QByteArray readWholeFile(const QString& path) {
  const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return {};
  QByteArray contents;
  // Sysfs values fit one page; mountinfo and udev data may take several reads.
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    // A signal can interrupt a read before any byte arrives; that read is tried again rather than
    // taken for the end.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    contents.append(buffer, got);
  }
  ::close(descriptor);
  return contents;
}

QString readValue(const QString& path) { return QString::fromUtf8(readWholeFile(path)).trimmed(); }

QStringList folderEntries(const QString& path, bool foldersOnly, const QString& prefix) {
  QStringList names;
  DIR* folder = ::opendir(QFile::encodeName(path).constData());
  if (!folder) return names;
  const QByteArray start = QFile::encodeName(prefix);
  while (const dirent* entry = ::readdir(folder)) {
    const QByteArrayView name(entry->d_name);
    if (name == "." || name == ".." || !name.startsWith(start)) continue;
    bool folderEntry = entry->d_type == DT_DIR;
    // A link's target is looked up only when foldersOnly makes its kind matter; a dangling link
    // fails the lookup and is then left out.
    if (entry->d_type == DT_UNKNOWN || (foldersOnly && entry->d_type == DT_LNK)) {
      // Some file systems don't say; a link to a folder counts as one.
      struct stat status {};
      folderEntry = ::fstatat(::dirfd(folder), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
    }
    if (!foldersOnly || folderEntry) names.append(QFile::decodeName(name.toByteArray()));
  }
  ::closedir(folder);
  names.sort(Qt::CaseInsensitive);  // as QDir lists them
  return names;
}

QString linkTarget(const QString& path) {
  char target[4096];
  const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
  // readlink adds no terminating zero, so the length is passed along; a result that fills the
  // buffer may have been cut off and counts as no target.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return {};
  return QFile::decodeName(QByteArray(target, length));
}

bool fileExists(const QString& path) { return ::access(QFile::encodeName(path).constData(), F_OK) == 0; }

}  // namespace quorvel::diskutil
