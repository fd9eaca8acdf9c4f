// SPDX-License-Identifier: GPL-3.0-or-later
// The answer file, put into the stick's boot.wim and checked there.
#include "core/jobs/WindowsWriter.h"

#include "core/system/Log.h"
#include "core/system/ToolRunner.h"
#include "platform/RawDevice.h"

#include <QFile>
#include <QTemporaryDir>

namespace quorvel {

// Setup looks for an answer file at the root of every removable drive as
// well as on its own Windows PE drive (X:\). At the stick's root it would
// answer any Windows Setup started while the stick is plugged in, an upgrade
// run from a running Windows included; inside boot.wim's Setup image it
// answers only Setup started from this stick.
std::optional<JobFailure> WindowsWriter::addAnswers(const QString& bootWim, const WindowsSetup& setup, const QByteArray& file) {
  const auto tool = wimlib();
  if (!tool) return JobFailure::of(JobFailure::Kind::splitterMissing);
  const QTemporaryDir folder;
  QFile answers(folder.filePath(QStringLiteral("autounattend.xml")));
  if (!folder.isValid() || !answers.open(QIODevice::WriteOnly) || answers.write(file) != file.size()) return JobFailure::of(JobFailure::Kind::answersFailed);
  answers.close();
  // Through the splitter's own runner: a stop ends it.
  QString output;
  const auto status = runWimlib(*tool, {QStringLiteral("update"), bootWim, QString::number(setup.setupImage),
                                        QStringLiteral("--command=add ") + answers.fileName() + QStringLiteral(" /autounattend.xml")},
                                0, [](qint64) {}, output);
  if (isCancelled()) return stopped(JobFailure::Kind::stoppedIncomplete);
  if (status != 0) {
    log(QStringLiteral("wimlib update ") + QString::number(status.value_or(-1)) + QStringLiteral(": ") + output.right(500));
    return blamed(JobFailure::of(JobFailure::Kind::answersFailed));
  }
  return std::nullopt;
}

std::optional<JobFailure> WindowsWriter::checkAnswers(const QString& bootWim, const QString& rel, const WindowsSetup& setup,
                                                     const QByteArray& file, qint64 size, const Tick& tick) {
  if (isCancelled()) return stopped(JobFailure::Kind::stoppedInCheck);
  const auto tool = wimlib();
  if (!tool) return JobFailure::of(JobFailure::Kind::splitterMissing);
  // What the tool reads must come from the stick, not the cache.
  platform::dropCachedPages(QFile::encodeName(bootWim).constData());
  // Through the splitter's own runner: its progress ticks, and a stop ends it.
  QString output;
  const auto verified = runWimlib(*tool, {QStringLiteral("verify"), bootWim}, size, tick, output);
  if (isCancelled()) return stopped(JobFailure::Kind::stoppedInCheck);
  if (verified != 0) {
    log(QStringLiteral("wimlib verify ") + QString::number(verified.value_or(-1)) + QStringLiteral(": ") + output.right(500));
    return blamed(checkFailed(rel));
  }
  const ToolOutput kept = runTool(*tool, {QStringLiteral("extract"), bootWim, QString::number(setup.setupImage),
                                          QStringLiteral("/autounattend.xml"), QStringLiteral("--to-stdout"), QStringLiteral("--no-acls")});
  if (kept.code != 0 || !kept.data.endsWith(file)) {
    log(QStringLiteral("wimlib extract ") + QString::number(kept.code) + QStringLiteral(": ") + QString::number(kept.data.size()) +
        QStringLiteral(" bytes"));
    return blamed(checkFailed(rel + QStringLiteral(" (autounattend.xml)")));
  }
  return std::nullopt;
}

}  // namespace quorvel
