// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingScript.h"

#include <QFile>
#include <QSaveFile>

namespace quorvel::fakes {

// Whole or not at all: a script running meanwhile never reads half a file.
void writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    qFatal("cannot write %s", qPrintable(path));
}

RecordingScript::RecordingScript(const QString& name, const QByteArray& body)
    : path_(directory_.path() + u'/' + name) {
  // The subshell keeps the changed IFS from `body`. "$*" joins the arguments with tabs, so a run
  // with list and -plist appends one line that calls() splits back into two.
  QByteArray script = "#!/bin/bash\ndir='" + directory_.path().toUtf8() +
                      "'\n(IFS=$'\\t'; printf '%s\\n' \"$*\") >> \"$dir/calls\"\n" + body;
  writeFile(path_, script);
  // The saved file isn't executable by itself, and the tests start it as a program.
  QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The record exists, empty, before the first run.
  clearCalls();
}

QList<QStringList> RecordingScript::calls() const {
  QFile file(directory_.path() + QStringLiteral("/calls"));
  QList<QStringList> result;
  if (!file.open(QIODevice::ReadOnly)) return result;
  for (const QByteArray& line : file.readAll().split('\n')) {
    // The piece after the last newline is empty and stands for no run.
    if (!line.isEmpty()) result.append(QString::fromUtf8(line).split(u'\t'));
  }
  return result;
}

void RecordingScript::clearCalls() { writeFile(directory_.path() + QStringLiteral("/calls"), {}); }

}  // namespace quorvel::fakes
