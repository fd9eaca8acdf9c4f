// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ImageFormats.h"
#include "core/jobs/BlockCheck.h"
#include "core/jobs/BlockQueue.h"
#include "core/jobs/BlockWrite.h"
#include "core/jobs/DigestingStream.h"
#include "core/disks/Disks.h"
#include "core/system/FileDescriptor.h"
#include "core/checksums/FileDigest.h"
#include "core/checksums/RunningDigest.h"
#include "core/system/AlignedBuffer.h"
#include "core/images/ImageStream.h"
#include "core/system/Log.h"
#include "core/system/ToolRunner.h"
#include "core/jobs/RawWriter.h"

#include "core/jobs/SignatureBeside.h"
#include "core/images/ImageInfo.h"
#include "core/jobs/SparseWrite.h"
#include "core/jobs/StickAccess.h"
#include "core/checksums/BlockMap.h"
#include "core/images/FileSystemUse.h"
#include "core/jobs/TargetCheck.h"
#include "platform/Locations.h"
#include "platform/RawDevice.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <optional>
#include <mutex>
#include <functional>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <thread>
#include <vector>
#include <unistd.h>

namespace quorvel {

namespace {

// 8 × 4 MiB, for both passes: enough to keep several writes or reads in
// flight while the image is read and hashed beside them, and within the
// 64 MiB the writer may take.
constexpr int blocksInFlight = 8;
// xz's decoder threads hold tens of MiB of their own, and feed the writes
// slower than they go: fewer blocks keep them fed within the memory.
constexpr int blocksInFlightBesideXz = 4;
// The stick's end zeroed past the image.
constexpr qint64 tailBytes = 1024 * 1024;
// One of several sticks fed from a shared read, which holds the stretches
// between the slowest and the fastest: a stick's own speed needs only a
// block written while the next is taken.
constexpr int blocksInFlightShared = 2;

qint64 roundUpTo(qint64 count, qint64 unit) { return (count + unit - 1) / unit * unit; }

}  // namespace

RawWriter::RawWriter(RawWrite write, SharedSource shared)
    : StickJob(write.image), write_(std::move(write)), source_(std::move(shared.stream)), letGoOfSource_(std::move(shared.letGo)) {
  const int sharers = source_ ? shared.sharers : 1;
  // Each stick's blocks shrink as sticks are added, down to 256 KiB (still
  // more than a USB stick takes in one request).
  while (blockBytes > 256 * 1024 && blocksInFlightShared * blockBytes * std::max(1, sharers) > sharedMemory) blockBytes /= 2;
}

void RawWriter::letGoOfStick() {
  if (letGoOfSource_) letGoOfSource_();
}

JobFailure RawWriter::mismatch() const {
  const auto& expected = write_.expected;
  if (expected && expected->of == ExpectedDigest::Of::file && expected->matchedBefore)
    return aboutImage(JobFailure::Kind::imageChanged);
  return JobFailure::of(JobFailure::Kind::imageMismatch);
}

SparsePick RawWriter::pickSparse(const ImageStream& content) const {
  if (!write_.sparse) return {};
  const QString& path = write_.image;
  const QString name = QFileInfo(path).fileName();
  if (const std::optional<FoundBlockMap> found = findBlockMap(path)) {
    const QString mapName = QFileInfo(found->path).fileName();
    const auto* map = std::get_if<BlockMap>(&found->map);
    // A size the container records must be the map's; bzip2's is checked at the end.
    // A map that isn't used says something is off with it or the image: all of it is written.
    if (map && content.size() && *content.size() != map->imageSize) {
      log(QStringLiteral("block map %1 not used: %2").arg(mapName, toText(BlockMapProblem::otherImage)));
      return {};
    }
    if (map) {
      qint64 mapped = 0;
      for (const BlockMap::Range& range : map->ranges) mapped += (range.last - range.first + 1) * map->blockSize;
      log(QStringLiteral("sparse write by block map %1 (%2 of %3 bytes; signature: %4)")
              .arg(mapName)
              .arg(std::min(mapped, map->imageSize))
              .arg(map->imageSize)
              .arg(toText(found->signature.kind)));
      return {.kind = SparsePick::Kind::byMap, .map = *map};
    }
    log(QStringLiteral("block map %1 not used: %2").arg(mapName, toText(std::get<BlockMapProblem>(found->map))));
    return {};
  }
  // Without a map, only a plain disk image's file systems can be read in time.
  if (!write_.diskImage || content.compression() != Compression::none) return {};
  FileSystemUse use = fileSystemUse(path);
  for (const DoubtedPartition& each : use.doubted) {
    const QString which = each.number ? QStringLiteral("partition %1").arg(each.number) : QStringLiteral("the file system");
    log(QStringLiteral("%1 written whole: %2").arg(which, toText(each.doubt)));
  }
  if (!use.used) return {};
  qint64 bytes = 0;
  for (const ByteRange& range : *use.used) bytes += range.length;
  log(QStringLiteral("sparse write by the file systems' use in %1 (%2 of %3 bytes)").arg(name).arg(bytes).arg(content.fileSize()));
  return {.kind = SparsePick::Kind::byUse, .used = std::move(*use.used), .size = content.fileSize()};
}

JobEvent RawWriter::run(const UsbDisk& disk, const Send& send) {
  const std::optional<ExpectedDigest>& expected_ = write_.expected;
  // A shared read is let go on every way out, so the other writers never wait for this one.
  std::unique_ptr<ImageStream> shared = std::move(source_);
  const bool sharedRead = shared != nullptr;
  if (const auto refusal = checkTarget(disk)) return Event::failed(*refusal);

  OpenedImage opened = shared ? OpenedImage(std::move(shared)) : openImage(image());
  if (const auto* failure = std::get_if<ImageFailure>(&opened)) return Event::failed(imageFailure(*failure));
  ImageStream& stream = *std::get<std::unique_ptr<ImageStream>>(opened);
  ImageStream* source = &stream;

  // The publisher's digest, checked on the bytes this job reads: the file's
  // as the decoder takes them, or the content's as they are written.
  using Of = ExpectedDigest::Of;
  std::unique_ptr<RunningDigest> fileDigestRunning;
  std::optional<bool> fileMatched;  // zip: known before the write
  std::unique_ptr<DigestingStream> contentDigest;
  if (expected_) {
    if (expected_->of != Of::content) {
      fileDigestRunning = std::make_unique<RunningDigest>(expected_->algorithm);
      if (!stream.tapFile([digest = fileDigestRunning.get()](const char* bytes, qint64 count) { digest->add(bytes, count); })) {
        // Read out of order by its library: hashed whole first, from the same file.
        fileDigestRunning.reset();
        const auto digest = fileDigest(image(), expected_->algorithm, [this](qint64, qint64) { return !isCancelled(); });
        if (!digest)
          return Event::failed(isCancelled() ? stopped(JobFailure::Kind::stoppedUntouched)
                                             : imageFailure({ImageFailure::Kind::readFailed, {}}));
        fileMatched = *digest == expected_->digest;
        if (!*fileMatched && expected_->of == Of::file) return Event::failed(mismatch());
      }
    }
    if (expected_->of != Of::file && expected_->algorithm != DigestAlgorithm::sha256) {
      contentDigest = std::make_unique<DigestingStream>(stream, expected_->algorithm);
      source = contentDigest.get();
    }
  }
  ImageStream& content = *source;
  // The publisher's signature over the image, checked beside the write from
  // the same file as it arrives; the end waits for it.
  SignatureBeside imageSignature(image(), write_.signature, [this] { return isCancelled(); });
  // Where the container doesn't record the content's size, progress counts
  // the file's bytes read, and the stick's end is found when it is reached.
  const std::optional<qint64> known = content.size();
  if (known && *known <= 0) return Event::failed(aboutImage(JobFailure::Kind::imageEmpty));
  if (known && disk.size < *known)
    return Event::failed(aboutImage(JobFailure::Kind::imageTooBig));
  const qint64 total = known.value_or(content.fileSize());
  // Progress is what reached the stick; where the content's size isn't
  // known, the share of the file read says how far along it is.
  const auto progressAt = [&](qint64 written) {
    return known ? Event::progress(JobPhase::write, written, total)
                 : Event::progressReading(JobPhase::write, written, std::min(content.fileBytesRead(), total), total);
  };

  SparseWrite sparse = [&] {
    if (!write_.sparseOnce) return pickSparse(content).make();
    std::call_once(write_.sparseOnce->once, [&] { write_.sparseOnce->pick = pickSparse(content); });
    return write_.sparseOnce->pick.make();
  }();

  StickAccess::OpenedStick openedStick = StickAccess::openStick(disk, consentPrompt_, [this] { return isCancelled(); }, answers_);
  if (const auto* end = std::get_if<JobEvent>(&openedStick)) return *end;
  FileDescriptor& device = *std::get<StickAccess::OpenStick>(openedStick).device;
  const QString diskTool = platform::locations().diskTool;
  // Uncached transfers come in whole logical blocks: 512 bytes, or 4096 on 4Kn devices.
  const qint64 sector = std::max(sectorSize, platform::logicalBlockSize(device.get()));
  // The device's own end, which the disk tool's figure may round.
  const off_t end = ::lseek(device.get(), 0, SEEK_END);
  const qint64 capacity = end > 0 ? static_cast<qint64>(end) : disk.size;

  ProgressTimer timer;
  // A write the stick refused, named to the stretch it was.
  const auto writeFailedAt = [&](qint64 offset, qint64 length, int error) {
    // Made read-only after the check (a switch slid, the kernel's flag set).
    if (error == EROFS || error == EPERM) return Event::failed(JobFailure::Kind::writeProtected);
    failedRegion_ = StickRegion{offset, length};
    return Event::failed(failureOnStick(disk, writeFailed(offset, error)));
  };

  // One set of blocks for both passes; fewer where xz's threads or a read
  // shared with other sticks (which holds blocks of its own) take memory.
  BlockPool pool(sharedRead                                    ? blocksInFlightShared
                 : content.compression() == Compression::xz ? blocksInFlightBesideXz
                                                             : blocksInFlight,
                 blockBytes);

  // Write pass. The whole content's SHA-256 only where a publisher's digest
  // is held against it: the check needs only each block's.
  const bool wholeDigest = expected_ && ((expected_->of != Of::file && !contentDigest) || !expected_->contentSha256.isEmpty());
  QByteArray written;
  std::vector<WrittenBlock> plan;
  qint64 length = 0;
  {
    BlockWrite stages(pool, blockBytes, content, sparse, device.get(), capacity, sector, wholeDigest, [this] { return isCancelled(); },
                      answers_);
    send(progressAt(0));
    for (;;) {
      const BlockWrite::Outcome outcome = stages.at(length);
      if (outcome.kind == BlockWrite::Outcome::Kind::end) break;
      if (outcome.kind != BlockWrite::Outcome::Kind::written) {
        const auto failed = stages.stop(length, outcome);
        // Blocks are issued in order: a stop before the first one left the stick as it was.
        if (!failed)
          return Event::failed(stopped(length == 0 ? JobFailure::Kind::stoppedUntouched : JobFailure::Kind::stoppedIncomplete));
        // A stop ends a download the write waits on: its read fails then, as asked.
        if (failed->second.kind == BlockWrite::Outcome::Kind::readFailed && isCancelled())
          return Event::failed(stopped(length == 0 ? JobFailure::Kind::stoppedUntouched : JobFailure::Kind::stoppedIncomplete));
        if (failed->second.kind == BlockWrite::Outcome::Kind::readFailed)
          return Event::failed(imageFailure(content.failure()));
        if (failed->second.kind == BlockWrite::Outcome::Kind::refused) return Event::failed(imageFailure(*stages.refusal()));
        if (failed->second.kind == BlockWrite::Outcome::Kind::tooBig)
          return Event::failed(aboutImage(JobFailure::Kind::imageTooBig));
        if (failed->second.kind == BlockWrite::Outcome::Kind::misfit) {
          const SparseWrite::Misfit left = *stages.misfit();
          log(QStringLiteral("the image leaves its block map at %1 (%2)")
                  .arg(left.offset)
                  .arg(left.kind == SparseWrite::Misfit::Kind::digest     ? QStringLiteral("digest")
                       : left.kind == SparseWrite::Misfit::Kind::notZeros ? QStringLiteral("notZeros")
                                                                          : QStringLiteral("size")));
          JobFailure misfit = aboutImage(JobFailure::Kind::blockMapMismatch);
          misfit.offset = left.offset;
          return Event::failed(misfit);
        }
        return writeFailedAt(failed->first, blockBytes, failed->second.error);
      }
      length += outcome.count;
      if (timer.due()) send(progressAt(length));
    }
    if (length == 0) return Event::failed(aboutImage(JobFailure::Kind::imageEmpty));
    std::tie(plan, written) = stages.finish();
    // What an old layout left at the stick's end (a backup partition table,
    // RAID and volume labels) would outlive the image: past the image, the
    // stick's last MiB is zeroed, and checked with the rest.
    const qint64 tail = std::max(roundUpTo(length, sector), capacity - tailBytes);
    // In blocks no bigger than the pool's, which the check pass reads them into.
    if (tail < capacity) {
      const AlignedBuffer zeros(std::min(blockBytes, capacity - tail));
      for (qint64 at = tail; at < capacity;) {
        const qint64 count = std::min(blockBytes, capacity - at);
        const StickAnswers::Request asking(answers_);
        const ssize_t wrote = ::pwrite(device.get(), zeros.data(), static_cast<size_t>(count), at);
        if (wrote != count) return writeFailedAt(at, count, wrote < 0 ? errno : EIO);
        RunningDigest digest(DigestAlgorithm::sha256);
        digest.add(zeros.data(), count);
        plan.push_back({{{at, count}}, count, digest.finish(), true});
        at += count;
      }
    }
    const StickAnswers::Request asking(answers_);
    ::fsync(device.get());
  }
  if (expected_) {
    if (fileDigestRunning) {
      if (!stream.drainFile()) return Event::failed(imageFailure({ImageFailure::Kind::readFailed, {}}));
      fileMatched = fileDigestRunning->finishHex() == expected_->digest;
    }
    bool contentMatched = false;
    if (expected_->of != Of::file)
      contentMatched = (contentDigest ? contentDigest->finishHex() : written.toHex()) == expected_->digest;
    if (!fileMatched.value_or(false) && !contentMatched) return Event::failed(mismatch());
    // A list that gives the content's digest as well holds the decompressed bytes to it.
    if (!expected_->contentSha256.isEmpty() && written.toHex() != expected_->contentSha256)
      return Event::failed(JobFailure::of(JobFailure::Kind::imageMismatch));
  }

  // Check pass: each block read back against its digest from the write;
  // the first that differs names where the stick failed.
  const BlockCheckOutcome checked =
      checkBlocks(device.get(), plan, sector, pool, answers_, [this] { return isCancelled(); },
                  [&, begun = false](qint64 done, qint64 total) mutable {
                    // The check's start always shows; then at the timer's pace.
                    if (std::exchange(begun, true) && !timer.due()) return;
                    send(Event::progress(JobPhase::verify, done, total));
                  });
  switch (checked.kind) {
    case BlockCheckOutcome::Kind::matched: break;
    case BlockCheckOutcome::Kind::stopped: return Event::failed(stopped(JobFailure::Kind::stoppedInCheck));
    case BlockCheckOutcome::Kind::readFailed:
      failedRegion_ = StickRegion{checked.offset, blockBytes};
      return Event::failed(failureOnStick(disk, JobFailure{.kind = JobFailure::Kind::readBackFailed, .offset = checked.offset}));
    case BlockCheckOutcome::Kind::differs:
      failedRegion_ = StickRegion{checked.offset, blockBytes};
      return Event::failed(failureOnStick(disk, aboutImage(checkFailed({}))));
  }
  qint64 toCheck = 0;
  for (const WrittenBlock& each : plan) toCheck += each.pastImage ? 0 : each.count;
  Event done = Event::finished();
  if (auto signature = imageSignature.outcome()) {
    if (const auto* failure = std::get_if<JobFailure>(&*signature)) {
      log(QStringLiteral("the image's own signature: ") + failure->detail);
      return Event::failed(failure->kind == JobFailure::Kind::stoppedInCheck ? stopped(failure->kind) : *failure);
    }
    done.imageSigned = std::get<SignatureVerdict>(*signature);
    log(QStringLiteral("the image's own signature: good"));
  }
  if (sparse.isByMap()) done.byMap = MapShare{toCheck, length};
  // The stick holds what was checked: its loaders read from it, through the cache now.
  if (write_.judgeBoot && platform::useCache(device.get())) {
    auto stick = std::make_shared<QFile>();
    if (stick->open(device.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
      const StickAnswers::Request asking(answers_);
      done.judgedBoot = JudgedBoot{ImageInfo::bootCheckOn(stick, length).first, write_.diskImage};
      log(QStringLiteral("boot judged on the stick: ") + toText(done.judgedBoot->verdict));
    }
  }
  device.close();
  runTool(diskTool, {QStringLiteral("eject"), disk.id});
  return done;
}

}  // namespace quorvel
