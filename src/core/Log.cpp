#include "core/Log.h"

#include "platform/Locations.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {

void log(const QString& text) {
  const QString path = platform::locations().logFile;
  const QByteArray line = '[' + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() +
                          "] " + text.toUtf8() + '\n';
  // One append-mode write per line: the kernel places each write at the end
  // as a whole, so threads and other processes never split a line.
  const QByteArray file = QFile::encodeName(path);
  constexpr int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
  int descriptor = ::open(file.constData(), flags, 0644);
  if (descriptor < 0 && errno == ENOENT) {
    // The folder is made only when it is missing, not on every line.
    platform::prepareLogDirectory(path);
    descriptor = ::open(file.constData(), flags, 0644);
  }
  if (descriptor < 0) return;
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

}  // namespace quorvel
