// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestFiles.h"

#include "RecordingScript.h"

#include "platform/Locations.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace quorvel::fakes {

// Reads files for tests to compare and makes repeatable pseudo-random contents; failed reads give
// empty or missing results, while writes go through writeFile, which aborts the run.
QStringList logLines() {
  QFile file(platform::locations().logFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  // A closing newline leaves an empty last piece: "a\nb\n" splits into "a", "b" and "". An empty
  // file ends as no lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QMap<QString, QByteArray> filesUnder(const QString& root) {
  QMap<QString, QByteArray> files;
  QDirIterator entries(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    QFile file(entries.next());
    // A file that can't be opened is left out, not listed as empty.
    if (file.open(QIODevice::ReadOnly)) files.insert(QDir(root).relativeFilePath(file.fileName()), file.readAll());
  }
  return files;
}

void putFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  writeFile(path, bytes);
}

// Qemu::waitFor polls its logs through this, so a log not made yet must read as empty.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray paddedFile(const QString& path, qint64 size, quint32 seed) {
  QByteArray bytes = fileBytes(path);
  // A file already `size` bytes or longer comes back whole, uncut.
  if (bytes.size() < size) bytes.append(randomBytes(size - bytes.size(), seed));
  return bytes;
}

QByteArray randomBytes(qint64 count, quint32 seed) {
  QByteArray bytes(count, Qt::Uninitialized);
  QRandomGenerator generator(seed);
  for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
  return bytes;
}

QString randomImage(const QTemporaryDir& directory, const QString& name, qint64 size) {
  // Rounded up to whole 32-bit words for fillRange: size 5 takes 8 bytes, then is cut back.
  QByteArray bytes((size + 3) / 4 * 4, Qt::Uninitialized);
  // Seeded by size alone, so images of equal size hold equal bytes.
  QRandomGenerator generator(static_cast<quint32>(size));
  generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  bytes.truncate(size);
  const QString path = directory.filePath(name);
  writeFile(path, bytes);
  return path;
}

}  // namespace quorvel::fakes
