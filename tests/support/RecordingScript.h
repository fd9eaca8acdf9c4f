// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Test failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace quorvel::fakes {

// An executable bash script in a private folder that records each run's
// arguments before `body` runs. `body` may use $dir, the private folder.
class RecordingScript {
public:
  RecordingScript(const QString& name, const QByteArray& body);

  // Every run so far, oldest first, each as its argument list.
  QList<QStringList> calls() const;
  void clearCalls();

  QString path() const { return path_; }
  QString directory() const { return directory_.path(); }

private:
  QTemporaryDir directory_;
  QString path_;
};

// Writes `bytes` to `path`, replacing it; aborts the test run on failure.
void writeFile(const QString& path, const QByteArray& bytes);

}  // namespace quorvel::fakes
