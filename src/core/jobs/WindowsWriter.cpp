// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/TargetCheck.h"
#include "core/jobs/WindowsWriter.h"

#include "core/jobs/BlockQueue.h"
#include "core/jobs/DigestBeside.h"
#include "core/images/AttachedImage.h"
#include "core/disks/Disks.h"
#include "core/jobs/FatNames.h"
#include "core/system/Log.h"
#include "core/disks/PropertyList.h"
#include "core/system/ToolRunner.h"
#include "core/jobs/PhaseProgress.h"
#include "core/jobs/RawWriter.h"
#include "core/jobs/StickAccess.h"
#include "platform/ChildProcess.h"
#include "platform/Locations.h"
#include "platform/RawDevice.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace quorvel {

namespace {

// The destination of a split file: its last extension replaced by "swm".
QString splitDestination(const QString& path) {
  const QFileInfo destination(path);
  const QString suffix = destination.suffix();
  const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
  return stem + QStringLiteral(".swm");
}

}  // namespace

void WindowsWriter::cancel() {
  std::shared_ptr<platform::ChildProcess> splitter;
  {
    std::lock_guard guard(lock);
    cancelFlag = true;
    splitter = running;
  }
  // Outside the lock: a child slow to die never holds it.
  if (splitter) splitter->terminate();
}

JobEvent WindowsWriter::run(const UsbDisk& disk, const Send& send) {
  using Event = JobEvent;
  if (const auto refusal = checkTarget(disk)) return Event::failed(*refusal);

  const AttachedImage image(QStringLiteral("quorvel-win-"), this->image());
  if (!image.isAttached()) return Event::failed(JobFailure::ofImage({ImageFailure::Kind::cantOpen, {}}));
  const QString root = image.mountPoint();

  QList<ImageFile> files = listFiles(root);
  qint64 total = 0;
  for (const ImageFile& file : files) total += file.size;
  if (files.isEmpty()) return Event::failed(JobFailure::Kind::installerEmpty);
  if (const auto unreadable = refuseUnreadable(root, files)) return Event::failed(*unreadable);
  if (disk.size < total + sizeMargin) return Event::failed(JobFailure::Kind::imageTooBig);

  bool anySplit = false;
  for (const ImageFile& file : files) {
    anySplit = anySplit || splits(file);
    if (file.size > fat32Limit && !splits(file))
      return Event::failed(JobFailure::of(JobFailure::Kind::unsplittable, file.rel));
  }
  if (anySplit && !wimlib())
    return Event::failed(JobFailure::Kind::splitterMissing);
  // A name the stick can't hold would fail (or land on another file) only
  // after the erase; the check would then blame the stick.
  QStringList paths;
  for (const ImageFile& file : files) paths.append(file.rel);
  if (const auto unfit = unfitForFat(paths))
    return Event::failed(JobFailure::of(JobFailure::Kind::unfitName, *unfit));
  // Setup's answers fit the Windows it installs, or nothing is erased.
  std::optional<WindowsSetup> setup;
  QString bootRel;
  if (answers_.any()) {
    for (const ImageFile& file : files)
      if (file.rel.toLower() == QStringLiteral("sources/boot.wim")) bootRel = file.rel;
    const auto tool = wimlib();
    if (!tool) return Event::failed(JobFailure::Kind::splitterMissing);
    if (!bootRel.isEmpty()) setup = readWindowsSetup(*tool, root + u'/' + bootRel);
    if (!setup) return Event::failed(JobFailure::Kind::answersUnreadable);
    if (const auto wrong = misfit(answers_, *setup))
      return Event::failed(*wrong == AnswersMisfit::notWindows11 ? JobFailure::Kind::answersNeedWindows11
                                                                 : JobFailure::Kind::answersArchitecture);
  }
  if (isCancelled()) return Event::failed(JobFailure::Kind::stoppedUntouched);
  // The stick gets boot.wim with the answers in it, copied and checked as
  // every file is; the image's own stays as published.
  std::optional<QTemporaryDir> answersFolder;
  QString answeredBoot;
  if (setup) {
    answersFolder.emplace(platform::locations().temporaryDirectory + QStringLiteral("/quorvel-answers-XXXXXX"));
    if (const auto failure =
            answeredCopy(root + u'/' + bootRel, *setup, answerFile(answers_, *setup), *answersFolder, answeredBoot))
      return Event::failed(*failure);
    for (ImageFile& file : files) {
      if (file.rel != bootRel) continue;
      total += QFileInfo(answeredBoot).size() - file.size;
      file.size = QFileInfo(answeredBoot).size();
      if (file.size > fat32Limit) return Event::failed(JobFailure::of(JobFailure::Kind::unsplittable, file.rel));
    }
    if (disk.size < total + sizeMargin) return Event::failed(JobFailure::Kind::imageTooBig);
  }
  const auto sourceOf = [&](const ImageFile& file) {
    return setup && file.rel == bootRel ? answeredBoot : root + u'/' + file.rel;
  };
  // Claimed machine-wide before the erase, to the job's end.
  const StickAccess::Claimed claimed = StickAccess::claim(disk, {}, consentPrompt_, [this] { return isCancelled(); });
  if (const auto* end = std::get_if<JobEvent>(&claimed)) return *end;

  // The publisher's digest, taken beside the copy; the end waits for it.
  DigestBeside publisherDigest(this->image(), expected_, stepStop());
  Copying copying{.erase = {QStringLiteral("eraseDisk"), QStringLiteral("FAT32"), QStringLiteral("WININSTALL"),
                            QStringLiteral("MBRFormat"), disk.id},
                  .files = files,
                  .total = total};
  copying.put = [&](const ImageFile& file, const QString& destination, const Tick& tick, QByteArray& digest) {
    return !splits(file) ? copy(sourceOf(file), destination, tick, digest)
                         : split(sourceOf(file), splitDestination(destination), file.size, tick);
  };
  copying.check = [&](const ImageFile& file, const QString& onStick, const Tick& tick, const QByteArray& digest) {
    return !splits(file) ? checkFile(onStick, file.rel, file.size, digest, tick)
                         : checkParts(splitDestination(onStick), splitDestination(file.rel), file.size, tick);
  };
  copying.sizedApart = [this](const ImageFile& file) { return splits(file); };
  copying.failedAt = [&](Copying::Failed when, const QString& volume, const ImageFile* file) {
    if (when == Copying::Failed::writing) nameFailedRegion(volume, file->rel, refusedInFile());
    // The parts aren't the image's bytes: only the splitter's check can tell where they differ.
    if (when == Copying::Failed::checking && !splits(*file)) {
      if (const auto at = firstDifference(sourceOf(*file), volume + u'/' + file->rel)) nameFailedRegion(volume, file->rel, *at);
    }
  };
  return copyOntoStick(disk, send, copying, publisherDigest);
}

}  // namespace quorvel
