// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace quorvel {

// The result of one run of an external program.
struct ToolOutput {
  int code = -1;         // exit status; -1 when the program could not start
  QByteArray data;       // standard output and standard error, in the order written
  bool stopped = false;  // a stop ended the run before the program did

  // `data` as UTF-8, invalid sequences replaced by U+FFFD, nothing trimmed.
  QString text() const { return QString::fromUtf8(data); }

  friend bool operator==(const ToolOutput&, const ToolOutput&) = default;
};

// Runs the program at the absolute `path` with exactly `arguments` (no shell),
// standard input inherited, and waits for it to end. Blocks: never call it on
// the main thread.
ToolOutput runTool(const QString& path, const QStringList& arguments);

// Asked every few hundredths of a second while a job's tool runs: true ends the run.
using StopAsked = std::function<bool()>;

// As runTool, for a step of a job: once `stop` answers true the program, and
// whatever it started, is asked to end (SIGTERM), killed after a short grace,
// and given up on after one more (a process stuck in the kernel on a hung
// device ends only when the device answers; a thread of its own reaps it
// then). Returns within a few seconds of the stop, `stopped` set.
ToolOutput runTool(const QString& path, const QStringList& arguments, const StopAsked& stop);

// `stop`, answering true only once it has answered true for `grace`: a
// tidy-up on the way out gets that long to finish after a stop.
StopAsked afterGrace(StopAsked stop, std::chrono::milliseconds grace);

}  // namespace quorvel
