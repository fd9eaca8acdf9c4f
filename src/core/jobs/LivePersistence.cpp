// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/LivePersistence.h"

#include <QList>

namespace quorvel {

Persistence persistenceFor(LiveSystem::Family family) {
  if (family == LiveSystem::Family::casper) return {"persistent", QStringLiteral("casper-rw"), {}};
  return {"persistence", QStringLiteral("persistence"), "/ union\n"};
}

QByteArray withPersistence(QByteArrayView config, LiveSystem::Family family) {
  const QByteArray word = persistenceFor(family).word;
  const QByteArray starts = family == LiveSystem::Family::casper ? "boot=casper" : "boot=live";
  QByteArray patched;
  const QList<QByteArray> lines = QByteArray(config.data(), config.size()).split('\n');
  for (qsizetype index = 0; index < lines.size(); ++index) {
    QByteArray line = lines[index];
    const bool carriageReturn = line.endsWith('\r');
    if (carriageReturn) line.chop(1);
    const QList<QByteArray> words = line.simplified().split(' ');
    const QByteArray first = words.value(0).toLower();
    const bool kernelLine = first == "linux" || first == "linuxefi" || first == "append" || first == "kernel";
    if (kernelLine && words.contains(starts) && !words.contains(word)) {
      // Before "---" where there is one: the words after it are the installed system's.
      const qsizetype dashes = line.indexOf(" ---");
      if (dashes >= 0 && (dashes + 4 == line.size() || line[dashes + 4] == ' ' || line[dashes + 4] == '\t'))
        line.insert(dashes, " " + word);
      else
        line = line.trimmed().isEmpty() ? line : QByteArray(line).append(' ').append(word);
    }
    if (carriageReturn) line.append('\r');
    patched += line;
    if (index + 1 < lines.size()) patched += '\n';
  }
  return patched;
}

}  // namespace quorvel
