// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system/Log.h"
#include "core/jobs/WindowsWriter.h"
#include "platform/ChildProcess.h"
#include "platform/Locations.h"
#include "platform/RawDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace quorvel {

namespace {

// Enough of the splitter's output for the log line's last 500 characters.
constexpr qsizetype keptOutput = 4096;

}  // namespace

std::optional<qint64> lastSplitPercentage(const QString& chunk) {
  static const QRegularExpression percentage(QStringLiteral("\\((\\d+)%\\)"));
  QRegularExpressionMatch last;
  for (auto matches = percentage.globalMatch(chunk); matches.hasNext();) last = matches.next();
  if (!last.hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 value = last.captured(1).toLongLong(&ok);
  return ok ? value : 0;
}

qint64 shareOf(qint64 size, qint64 percent) {
  // size = 100q + r, so size × percent / 100 = q × percent + r × percent / 100,
  // with no intermediate larger than the result; beyond 64 bits it saturates.
  constexpr qint64 largest = std::numeric_limits<qint64>::max();
  qint64 whole = 0;
  qint64 part = 0;
  qint64 share = 0;
  if (__builtin_mul_overflow(size / 100, percent, &whole) || __builtin_mul_overflow(size % 100, percent, &part) ||
      __builtin_add_overflow(whole, part / 100, &share))
    return largest;
  return share;
}

bool WindowsWriter::splits(const ImageFile& file) const {
  return file.size > splitting_.over && file.rel.toLower().endsWith(QStringLiteral("sources/install.wim"));
}

std::optional<QString> WindowsWriter::wimlib() {
  const QString path = platform::locations().splitter;
  const QFileInfo tool(path);
  if (path.isEmpty() || !tool.isFile() || !tool.isExecutable()) return std::nullopt;
  return path;
}

std::optional<int> WindowsWriter::runWimlib(const QString& tool, const QStringList& arguments, qint64 size,
                                            const Tick& tick, QString& output) {
  const auto process = platform::ChildProcess::start(tool, arguments);
  if (!process) return std::nullopt;
  bool stopAlready = false;
  {
    std::lock_guard guard(lock);
    running = process;
    stopAlready = cancelFlag;  // a stop between the launch and now still ends it
  }
  if (stopAlready) process->terminate();

  // The tool rewrites one progress line with carriage returns, in chunks as
  // it goes; each chunk is searched on its own.
  output.clear();
  for (QByteArray chunk = process->readChunk(); !chunk.isEmpty(); chunk = process->readChunk()) {
    const QString text = QString::fromUtf8(chunk);
    output += text;
    if (output.size() > 2 * keptOutput) output = output.right(keptOutput);
    if (const auto percent = lastSplitPercentage(text)) tick(shareOf(size, *percent));
  }
  const int status = process->wait();
  std::lock_guard guard(lock);
  running.reset();
  return status;
}

// The splitter's failures are the tool's: it can't tell the stick's part
// from its own, so none offers a stick test.
std::optional<JobFailure> WindowsWriter::split(const QString& source, const QString& destination, qint64 size,
                                               const Tick& tick) {
  const auto tool = wimlib();
  if (!tool) return JobFailure::of(JobFailure::Kind::splitterMissing);
  QString output;
  const auto status =
      runWimlib(*tool, {QStringLiteral("split"), source, destination, QString::number(splitting_.partMiB)}, size, tick,
                output);
  if (!status) return JobFailure::of(JobFailure::Kind::splitFailed, QStringLiteral("wimlib-imagex didn't start"));
  if (isCancelled()) return stopped(JobFailure::Kind::stoppedIncomplete);
  if (*status != 0) {
    log(QStringLiteral("wimlib split ") + QString::number(*status) + QStringLiteral(": ") + output.right(500));
    return JobFailure::of(JobFailure::Kind::splitFailed);
  }
  return std::nullopt;
}

std::optional<JobFailure> WindowsWriter::checkParts(const QString& firstPart, const QString& rel, qint64 size,
                                                    const Tick& tick) {
  if (isCancelled()) return stopped(JobFailure::Kind::stoppedInCheck);
  const auto tool = wimlib();
  if (!tool) return JobFailure::of(JobFailure::Kind::splitterMissing);
  // The parts as the splitter names them: install.swm, install2.swm, …
  const QFileInfo first(firstPart);
  const QRegularExpression partName(QStringLiteral("^") + QRegularExpression::escape(first.completeBaseName()) +
                                    QStringLiteral("([0-9]+)\\.") + QRegularExpression::escape(first.suffix()) +
                                    QStringLiteral("$"));
  QStringList arguments{QStringLiteral("verify"), firstPart};
  for (const QString& name : first.dir().entryList(QDir::Files, QDir::Name)) {
    if (partName.match(name).hasMatch()) arguments.append(QStringLiteral("--ref=") + first.dir().filePath(name));
  }
  // The tool reads through the cache; what it reads must come from the stick.
  platform::dropCachedPages(QFile::encodeName(firstPart).constData());
  for (const QString& reference : arguments.mid(2))
    platform::dropCachedPages(QFile::encodeName(reference.mid(6)).constData());

  QString output;
  const auto status = runWimlib(*tool, arguments, size, tick, output);
  if (!status) return JobFailure::of(JobFailure::Kind::splitFailed, QStringLiteral("wimlib-imagex didn't start"));
  if (isCancelled()) return stopped(JobFailure::Kind::stoppedInCheck);
  if (*status != 0) {
    log(QStringLiteral("wimlib verify ") + QString::number(*status) + QStringLiteral(": ") + output.right(500));
    return blamed(checkFailed(rel));
  }
  return std::nullopt;
}

}  // namespace quorvel
