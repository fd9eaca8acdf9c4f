// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Output.h"

#include "core/words/JobWords.h"
#include "core/words/Localization.h"

#include <QJsonDocument>

#include <sys/ioctl.h>
#include <unistd.h>

namespace quorvel::cli {

namespace {

// Turns messages, checks and job events into printed text, in the form the mode asks for: JSON
// objects one to a line, terminal rows redrawn in place, plain lines, or next to nothing when
// quiet. On a terminal `rows` remembers which disk has which line, and drawRow finds a line by
// counting up from the cursor, which rests below the last one. `progress` keeps a state for each
// disk that spaces out the plain lines and holds back progress once a stop was asked for.
void write(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

void writeJson(std::FILE* stream, QJsonObject object) {
  // Compact form has no line breaks inside, so one line is one object. The flush lets a reader on
  // a pipe see each event as it happens.
  std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).append('\n').constData(), stream);
  std::fflush(stream);
}

int terminalColumns(std::FILE* stream) {
  winsize size{};
  // The call fails where the stream is no terminal. That, or a reported width of 20 or less, gives
  // the usual 80.
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
  return 80;
}

QJsonObject eventObject(const QString& disk, const JobEvent& event, const QString& endText) {
  QJsonObject object{{QStringLiteral("disk"), disk}};
  switch (event.kind) {
    case JobEvent::Kind::progress:
      object.insert(QStringLiteral("event"), QStringLiteral("progress"));
      object.insert(QStringLiteral("phase"), toText(event.phase));
      object.insert(QStringLiteral("done"), static_cast<double>(event.done));
      object.insert(QStringLiteral("total"), static_cast<double>(event.total));
      if (event.fileTotal > 0) {
        object.insert(QStringLiteral("fileDone"), static_cast<double>(event.fileDone));
        object.insert(QStringLiteral("fileTotal"), static_cast<double>(event.fileTotal));
      }
      return object;
    case JobEvent::Kind::failed:
      object.insert(QStringLiteral("event"), QStringLiteral("failed"));
      // A failed event that carries no failure is reported with the default one's kind, so the
      // field is always there.
      object.insert(QStringLiteral("kind"), toText(event.failure.value_or(JobFailure{}).kind));
      if (event.verdict) object.insert(QStringLiteral("verdict"), toText(event.verdict->kind));
      object.insert(QStringLiteral("message"), endText);
      return object;
    case JobEvent::Kind::finished:
      // What a script reads instead of the words: done, or a stick test's verdict.
      object.insert(QStringLiteral("event"), QStringLiteral("finished"));
      object.insert(QStringLiteral("outcome"), event.verdict ? toText(event.verdict->kind) : QStringLiteral("done"));
      object.insert(QStringLiteral("message"), endText);
      return object;
    case JobEvent::Kind::cancelledPassword:
      object.insert(QStringLiteral("event"), QStringLiteral("cancelledPassword"));
      object.insert(QStringLiteral("message"), endText);
      return object;
  }
  return object;
}

}  // namespace

QString progressLine(const QString& disk, JobKind kind, const JobEvent& event, double phaseSeconds,
                     std::optional<double> secondsLeft, int columns) {
  constexpr int barWidth = 20;
  // Rounded to the nearest mark: a fraction of 0.33 gives 6.6 + 0.5, so 7 marks and 13 dots.
  const int filled = static_cast<int>(barFraction(kind, event) * barWidth + 0.5);
  QString line = disk + QStringLiteral("  [") + QString(filled, u'#') + QString(barWidth - filled, u'.') + QStringLiteral("]  ") +
                 progressText(kind, event, phaseSeconds);
  const QString left = secondsLeft ? QStringLiteral(", ") + timeLeftText(*secondsLeft) : QString();
  // The last column stays free, so the row can't wrap; a wrapped row would take two lines and
  // upset drawRow's count.
  const qsizetype room = columns - 1;
  if (line.size() + left.size() <= room) return line + left;
  // The time left is what a glance looks for: the progress text is cut
  // before it, unless the terminal hasn't room for the disk's name beside it.
  const qsizetype kept = room - left.size() - 1;
  if (kept > disk.size() + 4) return line.left(kept) + QChar(0x2026) + left;
  return (line + left).left(room - 1) + QChar(0x2026);
}

void Output::drawRow(const QString& disk, const QString& text) {
  // A disk gets its row the first time it is drawn and keeps that place. The newline leaves the
  // cursor below the last row, where the next call expects it.
  const qsizetype row = rows.indexOf(disk);
  if (row < 0) {
    rows << disk;
    write(out, text + u'\n');
    return;
  }
  // Up to its row, the row anew, and back down below the last one.
  const QString lines = QString::number(rows.size() - row);
  // With three rows, the second has index 1 and lies 2 lines above the cursor: up 2, clear, write,
  // down 2. Other text printed under the rows would make this land on the wrong line.
  write(out, QStringLiteral("\x1b[") + lines + QStringLiteral("A\r\x1b[K") + text + QStringLiteral("\x1b[") + lines +
                 QStringLiteral("B\r"));
}

void Output::holdRows(const QStringList& disks) {
  if (mode_ != Mode::terminal) return;
  // Draws each name once, which fixes the rows' order before any job reports.
  for (const QString& disk : disks) drawRow(disk, disk);
}

void Output::say(const QString& text, const QJsonObject& object) {
  if (mode_ == Mode::json) {
    // Text without an object is dropped in JSON mode, just as an object without text is dropped in
    // the others.
    if (!object.isEmpty()) writeJson(out, object);
    return;
  }
  if (mode_ == Mode::quiet || text.isEmpty()) return;
  write(out, text + u'\n');
}

void Output::problem(const QString& text, const QJsonObject& object) {
  if (mode_ == Mode::json) {
    QJsonObject withMessage = object;
    // The caller's event name wins and `error` is only the default, but the message is always this
    // text.
    if (!withMessage.contains(QStringLiteral("event"))) withMessage.insert(QStringLiteral("event"), QStringLiteral("error"));
    withMessage.insert(QStringLiteral("message"), text);
    writeJson(out, withMessage);
  }
  // Written in each mode, quiet included; in JSON mode it comes in addition to the object on the
  // other stream.
  write(errors, text + u'\n');
}

void Output::warn(const QString& text) {
  if (mode_ == Mode::json) {
    // Goes to the same stream as the other events, so a script sees warnings in order with them.
    writeJson(out, QJsonObject{{QStringLiteral("event"), QStringLiteral("warning")}, {QStringLiteral("message"), text}});
    return;
  }
  if (mode_ != Mode::quiet) write(errors, text + u'\n');
}

// A terminal redraws one line until `done` ends it. In lines mode only the first text with words
// is said: the exchange comes last in the test, so an empty text doesn't use up that one line.
// JSON and quiet say nothing.
void Output::checking(const QString& text, bool done) {
  // An empty text ends the pass unsaid: its line is cleared.
  if (mode_ == Mode::terminal)
    write(out, QStringLiteral("\r\x1b[K") + text + (done && !text.isEmpty() ? QStringLiteral("\n") : QString()));
  else if (mode_ == Mode::lines && !text.isEmpty() && !std::exchange(checkingSaid, true)) write(out, text + u'\n');
}

void Output::jobEvent(const QString& disk, JobKind kind, const JobEvent& event, const JobWatch::Seen& seen) {
  const QString& endText = seen.status;
  if (mode_ == Mode::json) {
    writeJson(out, eventObject(disk, event, endText));
    return;
  }
  if (event.isFinal()) {
    // Forgets the disk's stopping mark and line times, so a later job on it starts afresh.
    progress.erase(disk);
    const QString line = disk + QStringLiteral(": ") + endText;
    // On the terminal the stick's row says how it ended, in its place (a row
    // of its own where it ended before any progress, so the others' rows stay put).
    if (mode_ == Mode::terminal) drawRow(disk, line);
    else if (event.kind == JobEvent::Kind::finished) say(line);
    else problem(line);
    return;
  }
  Progress& shown = progress[disk];
  // Progress still on its way after a stop would otherwise draw over “Stopping…”.
  if (shown.stopping) return;
  if (shown.phase != event.phase) {
    shown.phase = event.phase;
    // A negative time means nothing was said in this phase yet, so its first event gets a line at
    // once.
    shown.lastLine = -1;
  }
  if (mode_ == Mode::quiet) return;
  if (mode_ == Mode::terminal) {
    drawRow(disk, progressLine(disk, kind, event, seen.phaseSeconds, seen.secondsLeft, terminalColumns(out)));
    return;
  }
  // Into a file: a line at each phase's start and every five seconds.
  if (shown.lastLine >= 0 && seen.phaseSeconds - shown.lastLine < 5) return;
  // Said at 12 s into the phase, the next line comes at 17 s or later.
  shown.lastLine = seen.phaseSeconds;
  // A width of 1000 stands for no terminal at all, so the line is hardly ever cut.
  write(out, progressLine(disk, kind, event, seen.phaseSeconds, seen.secondsLeft, 1000) + u'\n');
}

void Output::stopping(const QString& disk) {
  Progress& shown = progress[disk];
  if (shown.stopping) return;
  // Set before anything is printed and in every mode, so asking again says nothing more.
  shown.stopping = true;
  if (mode_ == Mode::json) {
    writeJson(out, {{QStringLiteral("disk"), disk}, {QStringLiteral("event"), QStringLiteral("stopping")}});
    return;
  }
  const QString line = disk + QStringLiteral(": ") + L("Stopping…");
  if (mode_ == Mode::terminal) drawRow(disk, line);
  else say(line);
}

}  // namespace quorvel::cli
