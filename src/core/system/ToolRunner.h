// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorvel {

// The result of one run of an external program.
struct ToolOutput {
  int code = -1;    // exit status; -1 when the program could not start
  QByteArray data;  // standard output and standard error, in the order written

  // `data` as UTF-8, invalid sequences replaced by U+FFFD, nothing trimmed.
  QString text() const { return QString::fromUtf8(data); }

  friend bool operator==(const ToolOutput&, const ToolOutput&) = default;
};

// Runs the program at the absolute `path` with exactly `arguments` (no shell),
// standard input inherited, and waits for it to end. Blocks: never call it on
// the main thread.
ToolOutput runTool(const QString& path, const QStringList& arguments);

}  // namespace quorvel
