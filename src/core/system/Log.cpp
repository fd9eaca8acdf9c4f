// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system/Log.h"

#include "platform/Locations.h"

#include <QDateTime>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Control characters written out, so a name holding a line break can't
// start a line of its own in the log.
QByteArray escapedLine(const QString& text) {
  QByteArray line;
  for (const char byte : text.toUtf8()) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\n') line += "\\n";
    else if (byte == '\r') line += "\\r";
    else if (byte == '\t') line += "\\t";
    else if (code < 0x20 || code == 0x7F) line += "\\x" + QByteArray::number(code, 16).rightJustified(2, '0');
    else line += byte;
  }
  return line;
}

// A log that can't be written is said once, on standard error.
void reportOnce(const QByteArray& path, int error) {
  static std::atomic<bool> reported = false;
  if (reported.exchange(true)) return;
  std::fprintf(stderr, "Quorvel: can't write the log %s: %s\n", path.constData(), std::strerror(error));
}

// Opens the log for appending, never through a symbolic link; creates it,
// and its folder, when missing.
int openLog(const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  constexpr int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
  int descriptor = ::open(file.constData(), flags);
  if (descriptor >= 0 || errno != ENOENT) return descriptor;
  // The folder is made only when the file is missing, not on every line.
  platform::prepareLogDirectory(path);
  descriptor = ::open(file.constData(), flags | O_CREAT | O_EXCL, 0644);
  if (descriptor >= 0) platform::giveLogToHomeOwner(descriptor);
  else if (errno == EEXIST) descriptor = ::open(file.constData(), flags);  // another writer made it first
  return descriptor;
}

}  // namespace

void log(const QString& text) {
  const QString path = platform::locations().logFile;
  const QByteArray line = '[' + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + "] " +
                          escapedLine(text) + '\n';
  // One append-mode write per line: the kernel places each write at the end
  // as a whole, so threads and other processes never split a line.
  const int descriptor = openLog(path);
  if (descriptor < 0) {
    reportOnce(QFile::encodeName(path), errno);
    return;
  }
  const char* cursor = line.constData();
  qsizetype remaining = line.size();
  while (remaining > 0) {
    const ssize_t written = ::write(descriptor, cursor, static_cast<size_t>(remaining));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    cursor += written;
    remaining -= written;
  }
  ::close(descriptor);
}

QString quotedDebugText(const QString& text) {
  QString quoted = QStringLiteral("\"");
  for (const QChar character : text) {
    switch (character.unicode()) {
      case u'\\': quoted += QStringLiteral("\\\\"); break;
      case u'"': quoted += QStringLiteral("\\\""); break;
      case u'\'': quoted += QStringLiteral("\\'"); break;
      case u'\0': quoted += QStringLiteral("\\0"); break;
      case u'\t': quoted += QStringLiteral("\\t"); break;
      case u'\n': quoted += QStringLiteral("\\n"); break;
      case u'\r': quoted += QStringLiteral("\\r"); break;
      default: quoted += character;
    }
  }
  return quoted + u'"';
}

}  // namespace quorvel
