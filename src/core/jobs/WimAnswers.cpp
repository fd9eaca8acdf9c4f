// SPDX-License-Identifier: GPL-3.0-or-later
// The answer file, put into a copy of the image's boot.wim before anything
// reaches the stick.
#include "core/jobs/WindowsWriter.h"

#include "core/system/Log.h"
#include "core/system/ToolRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quorvel {

// Setup looks for an answer file at the root of every removable drive as
// well as on its own Windows PE drive (X:\). At the stick's root it would
// answer any Windows Setup started while the stick is plugged in, an upgrade
// run from a running Windows included; inside boot.wim's Setup image it
// answers only Setup started from this stick.
//
// The splitter updates a WIM in place, writing past its end and truncating
// it on failure: a FAT volume served through FUSE refuses both, and the
// stick's boot.wim would be left damaged. A copy in `folder` takes the
// answers instead, and the stick gets it as it gets every file.
std::optional<JobFailure> WindowsWriter::answeredCopy(const QString& bootWim, const WindowsSetup& setup,
                                                      const QByteArray& file, const QTemporaryDir& folder,
                                                      QString& copy) {
  const auto tool = wimlib();
  if (!tool) return JobFailure::of(JobFailure::Kind::splitterMissing);
  const auto failed = [](const QString& why) {
    log(QStringLiteral("answers: ") + why);
    return JobFailure::of(JobFailure::Kind::answersFailed);
  };
  if (!folder.isValid()) return failed(QStringLiteral("no temporary folder: ") + folder.errorString());
  copy = folder.filePath(QStringLiteral("boot.wim"));
  QFile::remove(copy);
  // The image's copy is read-only, and so would be this one.
  if (!QFile::copy(bootWim, copy) || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner))
    return failed(QStringLiteral("can't copy boot.wim to ") + folder.path());
  QFile answers(folder.filePath(QStringLiteral("autounattend.xml")));
  if (!answers.open(QIODevice::WriteOnly) || answers.write(file) != file.size() || !answers.flush())
    return failed(QStringLiteral("can't write ") + answers.fileName());
  answers.close();
  if (isCancelled()) return stopped(JobFailure::Kind::stoppedUntouched);

  // Through the splitter's own runner: a stop ends it.
  QString output;
  const auto status = runWimlib(*tool, {QStringLiteral("update"), copy, QString::number(setup.setupImage),
                                        QStringLiteral("--command=add ") + answers.fileName() + QStringLiteral(" /autounattend.xml")},
                                0, [](qint64) {}, output);
  if (isCancelled()) return stopped(JobFailure::Kind::stoppedUntouched);
  const auto said = [&output](const char* step, const std::optional<int>& code) {
    return QString::fromUtf8(step) + u' ' + QString::number(code.value_or(-1)) + QStringLiteral(": ") +
           output.right(500);
  };
  if (status != 0) return failed(said("wimlib update", status));
  // What the stick is to get: a whole WIM, holding the answers.
  const auto verified = runWimlib(*tool, {QStringLiteral("verify"), copy}, 0, [](qint64) {}, output);
  if (isCancelled()) return stopped(JobFailure::Kind::stoppedUntouched);
  if (verified != 0) return failed(said("wimlib verify", verified));
  const ToolOutput kept = runTool(*tool, {QStringLiteral("extract"), copy, QString::number(setup.setupImage),
                                          QStringLiteral("/autounattend.xml"), QStringLiteral("--to-stdout"), QStringLiteral("--no-acls")});
  if (kept.code != 0 || !kept.data.endsWith(file))
    return failed(QStringLiteral("wimlib extract ") + QString::number(kept.code) + QStringLiteral(": ") +
                  QString::number(kept.data.size()) + QStringLiteral(" bytes"));
  return std::nullopt;
}

}  // namespace quorvel
