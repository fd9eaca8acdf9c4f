// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/LiveWriter.h"

#include "core/disks/Disks.h"
#include "core/disks/PropertyList.h"
#include "core/images/AttachedImage.h"
#include "core/images/ISO9660.h"
#include "core/jobs/DigestBeside.h"
#include "core/jobs/FatNames.h"
#include "core/jobs/PhaseProgress.h"
#include "core/jobs/StickAccess.h"
#include "core/jobs/TargetCheck.h"
#include "core/system/Log.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"
#include "platform/RawDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Builds a live stick in one pass, with the image's files, names and boot configurations judged
// before the disk is erased. The image is looked at twice: as an ISO for its live system and
// volume name, then as an attached tree for its files. Changed configurations are held in memory
// and stand in for the image's own in the sums, the copying and the checks. After partitioning,
// files are copied and their digests kept; the ext4 volume is checked between an unmount and a new
// mount, and the files are then read back against those digests.
constexpr qint64 mebibyte = 1024 * 1024;

// The image's file at `path` (as the boot configurations name it, in any
// case), where the attached tree has it.
std::optional<QString> treePath(const QList<FileCopyJob::ImageFile>& files, const QString& path) {
  // Returns the tree's own spelling, not the one asked for: run() keys `patched` by it and later
  // looks up `file.rel` case-sensitively, so another spelling would leave the unchanged
  // configuration on the stick.
  for (const FileCopyJob::ImageFile& file : files)
    if (file.rel.compare(path, Qt::CaseInsensitive) == 0) return file.rel;
  return std::nullopt;
}

// After a flush that failed: the first file whose own flush fails too, the
// one the refused write was for (absent when it was the file system's own).
std::optional<QString> fileRefused(const QString& volume, const QList<FileCopyJob::ImageFile>& files) {
  for (const FileCopyJob::ImageFile& file : files) {
    const int descriptor = ::open(QFile::encodeName(volume + u'/' + file.rel).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) continue;
    const bool refused = ::fsync(descriptor) != 0;
    ::close(descriptor);
    if (refused) return file.rel;
  }
  return std::nullopt;
}

}  // namespace

JobEvent LiveWriter::run(const UsbDisk& disk, const Send& send) {
  using Event = JobEvent;
  if (const auto refusal = checkTarget(disk)) return Event::failed(*refusal);

  // What starts the live system and the volume's name, from the image itself.
  const QString& path = this->image();
  std::optional<LiveSystem> live;
  QString fatName = fatVolumeName({});
  if (auto reader = ISO9660::open(path)) {
    live = findLiveSystem(*reader);
    fatName = fatVolumeName(reader->volumeId().value_or(QString()));
  }
  if (!live) return Event::failed(JobFailure::Kind::notLive);
  const Persistence persistence = persistenceFor(live->family);

  const AttachedImage image(QStringLiteral("quorvel-live-"), path);
  if (!image.isAttached()) return Event::failed(JobFailure::ofImage({ImageFailure::Kind::cantOpen, {}}));
  const QString root = image.mountPoint();
  const QList<ImageFile> files = listFiles(root);
  if (files.isEmpty()) return Event::failed(JobFailure::Kind::installerEmpty);
  if (const auto unreadable = refuseUnreadable(root, files)) return Event::failed(*unreadable);
  QStringList paths;
  for (const ImageFile& file : files) {
    if (file.size > fat32Limit) return Event::failed(JobFailure::of(JobFailure::Kind::keptFileTooBig, file.rel));
    paths.append(file.rel);
  }
  if (const auto unfit = unfitForFat(paths)) return Event::failed(JobFailure::of(JobFailure::Kind::unfitName, *unfit));

  // Every configuration that starts the live system, told to keep files, or nothing is erased.
  QHash<QString, QByteArray> patched;
  for (const QString& config : live->configs) {
    const std::optional<QString> rel = treePath(files, config);
    QFile source(rel ? root + u'/' + *rel : QString());
    if (!rel || !source.open(QIODevice::ReadOnly))
      return Event::failed(JobFailure::of(JobFailure::Kind::bootConfigUnreadable, config));
    const QByteArray original = source.readAll();
    const auto changed = patchedConfig(original, live->family, fatName);
    if (std::holds_alternative<ConfigRefusal>(changed))
      return Event::failed(JobFailure::of(JobFailure::Kind::bootConfigByUuid, config));
    patched.insert(*rel, std::get<QByteArray>(changed));
    log(QStringLiteral("patched ") + *rel + (patched[*rel] == original ? QStringLiteral(" (already keeps files)") : QString()));
  }
  const auto sizeOf = [&patched](const ImageFile& file) {
    return patched.contains(file.rel) ? patched[file.rel].size() : file.size;
  };
  qint64 total = 0;
  for (const ImageFile& file : files) total += sizeOf(file);

  const std::optional<PersistenceOffer> offer = persistenceOffer(total, disk.size);
  if (!offer) return Event::failed(JobFailure::Kind::noRoomToKeep);
  qint64 keptSize = offer->most;
  if (const qint64* asked = std::get_if<qint64>(&kept_)) {
    keptSize = std::max(leastKept, (*asked + mebibyte - 1) / mebibyte * mebibyte);
    if (keptSize > offer->most) return Event::failed(JobFailure{.kind = JobFailure::Kind::keptTooBig, .size = offer->most});
  }
  log(QStringLiteral("layout: %1 files' bytes, FAT32 %2 (%3), %4 kept as %5 (%6)")
          .arg(total)
          .arg(offer->fatSize)
          .arg(fatName)
          .arg(keptSize)
          .arg(persistence.label, toText(live->family)));
  if (isCancelled()) return Event::failed(JobFailure::Kind::stoppedUntouched);
  // Claimed machine-wide before the erase, to the job's end.
  const StickAccess::Claimed claimed = StickAccess::claim(disk, {}, consentPrompt_, [this] { return isCancelled(); });
  if (const auto* end = std::get_if<JobEvent>(&claimed)) return *end;

  // The publisher's digest, taken beside the copy; the end waits for it.
  DigestBeside publisherDigest(path, expected_, stepStop());
  QStringList layout{QStringLiteral("partitionDisk"), disk.id, QStringLiteral("MBR"), QStringLiteral("FAT32"), fatName,
                     QString::number(offer->fatSize) + u'B', QStringLiteral("ext4"), persistence.label,
                     QString::number(keptSize) + u'B'};
  if (!persistence.conf.isEmpty()) layout.append(QString::fromUtf8(persistence.conf));
  Copying copying{.erase = layout, .total = total};
  for (const ImageFile& file : files) copying.files.append({file.rel, sizeOf(file)});
  copying.put = [&](const ImageFile& file, const QString& destination, const Tick& tick, QByteArray& digest) {
    return patched.contains(file.rel) ? writeBytes(patched[file.rel], destination, digest)
                                      : copy(root + u'/' + file.rel, destination, tick, digest);
  };
  copying.check = [&](const ImageFile& file, const QString& onStick, const Tick& tick, const QByteArray& digest) {
    return checkFile(onStick, file.rel, file.size, digest, tick);
  };
  // Where on the stick a failure was, for the stick test offered next: the
  // failed file's data where the system tells, else the files' partition
  // (from 1 MiB on); the kept files' partition right after it.
  const qint64 fatSize = offer->fatSize;
  const auto failedIn = [this, fatSize](const QString& onStick) {
    const auto span = platform::diskSpanOf(QFile::encodeName(onStick).constData());
    failedRegion_ = span ? StickRegion{span->offset, span->length} : StickRegion{mebibyte, fatSize};
  };
  copying.failedAt = [&](Copying::Failed when, const QString& volume, const ImageFile* file) {
    if (file) return failedIn(volume + u'/' + file->rel);
    // No file to blame (the file system's own write): the files' partition.
    const auto refused = when == Copying::Failed::flushing ? fileRefused(volume, copying.files) : std::nullopt;
    failedIn(refused ? volume + u'/' + *refused : QString());
  };
  // The kept files' volume while nothing is mounted.
  copying.whileUnmounted = [&]() -> std::optional<JobFailure> {
    const auto failure = checkKept(disk, persistence.label, keptSize);
    if (failure && failure->kind != JobFailure::Kind::stoppedInCheck) failedRegion_ = StickRegion{mebibyte + fatSize, keptSize};
    return failure;
  };
  return copyOntoStick(disk, send, copying, publisherDigest);
}

std::optional<JobFailure> LiveWriter::checkKept(const UsbDisk& disk, const QString& label, qint64 size) {
  const QString volume = disk.id + QStringLiteral("s2");
  const JobFailure failed = blamed(JobFailure::of(JobFailure::Kind::keptCheckFailed));
  const ToolOutput verified =
      runTool(platform::locations().diskTool, {QStringLiteral("verifyVolume"), volume}, stepStop());
  log(QStringLiteral("verifyVolume ") + QString::number(verified.code) + QStringLiteral(": ") + verified.text().right(300).trimmed());
  if (verified.stopped) return stopped(JobFailure::Kind::stoppedInCheck);
  if (verified.code != 0) return failed;
  const std::optional<QVariantMap> info = Disks::plist({QStringLiteral("info"), QStringLiteral("-plist"), volume});
  if (!info || PropertyList::text(*info, QStringLiteral("VolumeName")) != label ||
      PropertyList::number(info->value(QStringLiteral("Size"))) != size)
    return failed;
  return std::nullopt;
}

}  // namespace quorvel
