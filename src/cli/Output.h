// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/JobEvent.h"
#include "core/jobs/JobKind.h"
#include "core/words/JobWatch.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <optional>

namespace quorvel::cli {

// How the command speaks: a bar redrawn in place on a terminal, plain lines
// into a pipe or a file, one JSON object a line, or only its problems.
class Output {
public:
  enum class Mode { terminal, lines, json, quiet };

  Output(Mode mode, std::FILE* out = stdout, std::FILE* errors = stderr) : mode_(mode), out(out), errors(errors) {}

  Mode mode() const { return mode_; }
  // A line of words: not in JSON (which gets `object` instead, where given) nor quietly.
  void say(const QString& text, const QJsonObject& object = {});
  // A problem: always said, on the error stream (in JSON on the output too).
  void problem(const QString& text, const QJsonObject& object = {});
  // A warning the confirmation gives: on the error stream, in JSON a
  // `warning` event on the output; not quietly.
  void warn(const QString& text);
  // A job's event on `disk`, as its watch saw it: progress as a bar or a
  // line every few seconds, the end in words.
  void jobEvent(const QString& disk, JobKind kind, const JobEvent& event, const JobWatch::Seen& seen);
  // How far a pass over the image is (`text` with its figures): redrawn in
  // place on a terminal, said once into a file; `done`, its line ends (an
  // empty `text`: cleared, as a pass that was stopped).
  void checking(const QString& text, bool done);
  // On a terminal, a row for each stick in the order given, before any job
  // speaks: the rows then stand in the command's order, not the jobs'.
  void holdRows(const QStringList& disks);
  // The download's row on a terminal, above the sticks' rows.
  void drawDownload(const QString& text) {
    if (mode_ == Mode::terminal) drawRow(QStringLiteral("\x01download"), text);
  }
  // A stop was asked of the job on `disk`: said at once, and its progress
  // no longer drawn, until its end says how far it got.
  void stopping(const QString& disk);

private:
  struct Progress {
    std::optional<JobPhase> phase;
    double lastLine = -1;  // seconds into the phase when a plain line was last written
    bool stopping = false;
  };
  // A stick's row on the terminal, redrawn in place below what was said before.
  void drawRow(const QString& disk, const QString& text);

  Mode mode_;
  std::FILE* out;
  std::FILE* errors;
  std::map<QString, Progress> progress;
  QStringList rows;  // the sticks' rows on the terminal, top to bottom
  bool checkingSaid = false;
};

// The terminal's one line for a job's progress: "disk3  [#####.....]  Writing… 42% (…), about 2 minutes left",
// cut to `columns`.
QString progressLine(const QString& disk, JobKind kind, const JobEvent& event, double phaseSeconds,
                     std::optional<double> secondsLeft, int columns);

}  // namespace quorvel::cli
