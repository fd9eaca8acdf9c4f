// SPDX-License-Identifier: GPL-3.0-or-later
// The sequence every file-copy writer follows once the stick is claimed.
#include "core/jobs/DigestBeside.h"
#include "core/jobs/FileCopyJob.h"
#include "core/jobs/PhaseProgress.h"
#include "core/system/Log.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"
#include "platform/RawDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

namespace quorvel {

JobEvent FileCopyJob::copyOntoStick(const UsbDisk& disk, const Send& send, const Copying& copying, DigestBeside& publisherDigest) {
  using Event = JobEvent;
  using Failed = Copying::Failed;
  const QList<ImageFile>& files = copying.files;
  const qint64 total = copying.total;
  send(Event::progress(JobPhase::erase, 0, total));
  const QString diskTool = platform::locations().diskTool;
  // Whatever the erase got as far as mounting is unmounted on every way out
  // but the eject, so that the stick can be pulled.
  auto unmountOnTheWayOut = qScopeGuard([this, &diskTool, &disk] { unmountForGood(diskTool, disk); });
  const ToolOutput erase = runTool(diskTool, copying.erase, stepStop());
  log(copying.erase.value(0) + u' ' + QString::number(erase.code) + QStringLiteral(": ") + erase.text().right(300));
  if (erase.stopped) return Event::failed(JobFailure::Kind::stoppedIncomplete);
  if (erase.code != 0) return Event::failed(JobFailure::Kind::eraseFailed);
  auto volume = mountPoint(disk.id);
  if (!volume) return Event::failed(JobFailure::Kind::notBackAfterErase);

  PhaseProgress written(JobPhase::write, total, send);
  const Tick writeTick = [&written](qint64 inFile) { written.tick(inFile); };
  QList<QByteArray> digests;  // of each copied file, as written
  QSet<QString> folders;      // made on the stick
  for (const ImageFile& file : files) {
    if (isCancelled()) return Event::failed(JobFailure::Kind::stoppedIncomplete);
    const QString destination = *volume + u'/' + file.rel;
    makeFolderFor(destination, folders);
    QByteArray digest;
    const auto failure = copying.put(file, destination, writeTick, digest);
    if (failure && failure->onStick) copying.failedAt(Failed::writing, *volume, &file);
    if (failure) return Event::failed(failure->onStick ? failureOnStick(disk, *failure) : *failure);
    digests.append(digest);
    written.completeFile(file.size);
  }

  send(Event::progress(JobPhase::verify, 0, total));
  // A write-back that failed after the files were closed shows here.
  if (const int error = platform::syncVolume(QFile::encodeName(*volume).constData())) {
    copying.failedAt(Failed::flushing, *volume, nullptr);
    return Event::failed(failureOnStick(disk, writeFailed(-1, error)));
  }
  for (const ImageFile& file : files) {
    if (copying.sizedApart(file)) continue;
    const QFileInfo onStick(*volume + u'/' + file.rel);
    if (!onStick.exists() || !onStick.isFile() || onStick.size() != file.size) {
      copying.failedAt(Failed::sizing, *volume, &file);
      return Event::failed(failureOnStick(disk, checkFailed(file.rel)));
    }
  }

  // Sizes alone pass a stick that loses or mixes up data (a counterfeit, a
  // failing one): every file is read back from the stick itself. Mounting
  // the volume afresh makes the system forget what it cached of the stick.
  const ToolOutput unmount = runTool(diskTool, {QStringLiteral("unmountDisk"), disk.id}, stepStop());
  log(QStringLiteral("unmountDisk ") + QString::number(unmount.code) + QStringLiteral(": ") + unmount.text().trimmed());
  if (unmount.stopped) return Event::failed(JobFailure::Kind::stoppedInCheck);
  if (copying.whileUnmounted) {
    if (const auto failure = copying.whileUnmounted())
      return Event::failed(failure->kind == JobFailure::Kind::stoppedInCheck ? *failure : failureOnStick(disk, *failure));
  }
  if (runTool(diskTool, {QStringLiteral("mountDisk"), disk.id}, stepStop()).stopped)
    return Event::failed(JobFailure::Kind::stoppedInCheck);
  volume = mountPoint(disk.id);
  if (!volume) return Event::failed(JobFailure::Kind::notBackForCheck);
  PhaseProgress checked(JobPhase::verify, total, send);
  const Tick checkTick = [&checked](qint64 inFile) { checked.tick(inFile); };
  for (qsizetype index = 0; index < files.size(); ++index) {
    const ImageFile& file = files[index];
    const auto failure = copying.check(file, *volume + u'/' + file.rel, checkTick, digests[index]);
    if (failure && failure->onStick) copying.failedAt(Failed::checking, *volume, &file);
    if (failure) return Event::failed(failure->onStick ? failureOnStick(disk, *failure) : *failure);
    checked.completeFile(file.size);
  }

  // "Done!" only for the image its publisher listed, where a list was held to it.
  if (const auto failure = publisherDigest.outcome()) return Event::failed(*failure);
  unmountOnTheWayOut.dismiss();
  const ToolOutput eject = runTool(diskTool, {QStringLiteral("eject"), disk.id}, tidyUpStop());
  if (eject.code != 0) log(QStringLiteral("eject: ") + eject.text());
  return Event::finished();
}

}  // namespace quorvel
