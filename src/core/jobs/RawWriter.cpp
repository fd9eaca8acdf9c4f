// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ImageFormats.h"
#include "core/jobs/BlockHashes.h"
#include "core/jobs/BlockQueue.h"
#include "core/disks/Disks.h"
#include "core/system/FileDescriptor.h"
#include "core/checksums/FileDigest.h"
#include "core/checksums/RunningDigest.h"
#include "core/system/AlignedBuffer.h"
#include "core/jobs/HashStage.h"
#include "core/images/ImageStream.h"
#include "core/system/Log.h"
#include "core/system/ToolRunner.h"
#include "core/jobs/RawWriter.h"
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

// What the check pass reads back of one written block: the stretches
// written (all of it unless the write was sparse) and their SHA-256.
struct ReadBack {
  ByteRanges parts;
  qint64 count = 0;
  QByteArray digest;
  bool pastImage = false;  // the zeroed tail: checked, not counted in the check's progress
};

// The write pass: the image read ahead into the pool's blocks, each block
// hashed on its own beside it (and the whole content in order, where a
// digest of it is wanted), and written by a few writers at once (a device
// serves several requests in flight faster than one after another). The job
// takes the outcomes in order. At the first failure no writer starts another
// block; those already in flight finish.
class WriteStages {
public:
  // What became of one block.
  struct Outcome {
    // end: the content ended before this offset; tooBig: it goes on past the stick's end.
    // refused: the content is an archive, not an image (`refusal`).
    // misfit: the content leaves its block map (`misfit`).
    enum class Kind { written, writeFailed, readFailed, tooBig, refused, misfit, notWritten, end };
    Kind kind = Kind::notWritten;
    qint64 count = 0;
    int error = 0;
  };

  WriteStages(BlockPool& pool, qint64 blockBytes, ImageStream& image, SparseWrite& sparse, int device, qint64 capacity,
              qint64 sector, bool wholeDigest, std::function<bool()> stopped, StickAnswers& answers)
      : pool(pool), blockBytes(blockBytes), answers(answers), hasher(wholeDigest ? std::make_unique<HashStage>(pool) : nullptr),
        blockHashes(pool,
                    [this](std::size_t index, const QByteArray& digest) {
                      std::lock_guard guard(digestsLock);
                      digests.emplace(index, digest);
                    }),
        sparse(sparse), stopped(std::move(stopped)),
        reader([this, &image, capacity, sector] { readAhead(image, capacity, sector); }) {
    for (int index = 0; index < RawWriter::writesInFlight; ++index)
      writers.emplace_back([this, device, sector] { writeBlocks(device, sector); });
  }
  ~WriteStages() { end(); }
  WriteStages(const WriteStages&) = delete;
  WriteStages& operator=(const WriteStages&) = delete;

  // The outcome of the block at `offset`, once it is known.
  Outcome at(qint64 offset) {
    std::unique_lock held(lock);
    arrived.wait(held, [&] { return outcomes.contains(offset); });
    ++taken;
    windowMoved.notify_all();
    return outcomes.extract(offset).mapped();
  }
  // Stops issuing writes and waits for those in flight; then the lowest
  // offset that failed, if any did, `taken` (the one the job holds) included.
  std::optional<std::pair<qint64, Outcome>> stop(qint64 offset, const Outcome& taken) {
    end();
    std::lock_guard guard(lock);
    outcomes.emplace(offset, taken);
    for (const auto& [at, outcome] : outcomes) {
      if (outcome.kind == Outcome::Kind::writeFailed || outcome.kind == Outcome::Kind::readFailed ||
          outcome.kind == Outcome::Kind::tooBig || outcome.kind == Outcome::Kind::refused ||
          outcome.kind == Outcome::Kind::misfit)
        return std::pair{at, outcome};
    }
    return std::nullopt;
  }
  // What the check pass reads back, block by block, with each one's digest
  // once `finish` has been called: where a check that failed differs, to a block.
  std::vector<ReadBack> written;
  std::optional<ImageFailure> refusal;  // set by the reader before its first block is judged
  std::optional<SparseWrite::Misfit> misfit;

  // Once every block is written: each block's digest in `written`, and the
  // digest of all that was read where it was wanted. The pool's blocks are
  // all free again then, for the check pass.
  QByteArray finish() {
    reader.join();
    toWrite.close();
    for (std::jthread& writer : writers) writer.join();
    blockHashes.finish();
    for (std::size_t index = 0; index < written.size(); ++index) written[index].digest = digests[index];
    return hasher ? hasher->finish() : QByteArray();
  }

private:
  // On every way out: no more writes; a reader waiting for a block is let go.
  void end() {
    halted.store(true);
    {
      std::lock_guard guard(lock);
    }
    windowMoved.notify_all();
    toWrite.close();
    for (std::jthread& writer : writers) {
      if (writer.joinable()) writer.join();
    }
    if (reader.joinable()) {
      pool.close();
      reader.join();
    }
  }

  // Reads to the content's end, which a block of no data marks; one that
  // would go past the stick's `capacity` is marked instead of written.
  void readAhead(ImageStream& image, qint64 capacity, qint64 sector) {
    // The writer and the block's hash, and the whole content's where it is wanted.
    const int holders = hasher ? 3 : 2;
    std::size_t sequence = 0;
    for (qint64 offset = 0;;) {
      Block* block = pool.take(holders);
      if (!block) break;
      const qint64 count = readFully(image, block->buffer.data(), blockBytes);
      block->offset = offset;
      block->sequence = sequence++;
      block->count = count;
      if (count > 0 && offset + roundUpTo(count, sector) > capacity) block->count = tooBigMark;
      // Nothing reaches the stick from a tar stream or a compressed file a compressed file held.
      if (offset == 0 && count > 0) {
        const QByteArrayView head(block->buffer.data(), count);
        refusal = image.compression() != Compression::none ? unwritableDecoded(head) : unwritableContent(head);
        if (refusal) block->count = refusedMark;
      }
      if (block->count > 0) {
        auto seen = sparse.see(offset, QByteArrayView(block->buffer.data(), count), sector);
        if (auto* parts = std::get_if<ByteRanges>(&seen)) block->parts = std::move(*parts);
        else misfit = std::get<SparseWrite::Misfit>(seen);
        if (misfit) block->count = misfitMark;
      } else if (block->count == 0) {
        misfit = sparse.end(offset);
        if (misfit) block->count = misfitMark;
      }
      if (block->count <= 0) {
        for (int hashers = holders - 1; hashers > 0; --hashers) pool.release(block);  // nothing to hash
        toWrite.push(block);
        break;
      }
      // Uncached writes come in whole sectors; the tail is padded with zeros.
      std::memset(block->buffer.data() + count, 0, static_cast<size_t>(roundUpTo(count, sector) - count));
      note(block);
      if (hasher) hasher->push(block);
      toWrite.push(block);
      offset += count;
    }
  }

  // What the check pass will read back of `block`; its digest is taken beside.
  void note(Block* block) {
    ReadBack readBack;
    std::vector<std::span<const char>> bytes;
    for (const ByteRange& part : block->parts) {
      // The padding past the content's end is written, not compared.
      const qint64 length = std::min(part.end(), block->offset + block->count) - part.offset;
      if (length <= 0) continue;
      readBack.parts.push_back({part.offset, length});
      readBack.count += length;
      bytes.emplace_back(block->buffer.data() + (part.offset - block->offset), static_cast<std::size_t>(length));
    }
    if (readBack.count == 0) {
      pool.release(block);
      return;
    }
    blockHashes.push(block, written.size(), std::move(bytes));
    written.push_back(std::move(readBack));
  }

  void writeBlocks(int device, qint64 sector) {
    for (;;) {
      // Blocks are taken and judged in order, so once one is left unwritten
      // (a stop, a failure) every later one is too: the stick never holds a
      // block behind a hole.
      Block* block = nullptr;
      bool issue = false;
      {
        std::lock_guard taking(issueLock);
        block = toWrite.pop();
        if (!block) return;
        {
          // No block further ahead of what the job has taken than the writes
          // in flight: a stop the job acts on stops within those.
          std::unique_lock held(lock);
          windowMoved.wait(held, [&] { return halted.load() || block->sequence < taken + RawWriter::writesInFlight; });
        }
        issue = block->count > 0 && !halted.load() && !stopped();
        if (!issue) halted.store(true);
      }
      Outcome outcome;
      outcome.count = block->count;
      if (block->count == 0) {
        outcome.kind = Outcome::Kind::end;
      } else if (block->count == tooBigMark) {
        outcome.kind = Outcome::Kind::tooBig;
      } else if (block->count == refusedMark) {
        outcome.kind = Outcome::Kind::refused;
      } else if (block->count == misfitMark) {
        outcome.kind = Outcome::Kind::misfit;
      } else if (block->count < 0) {
        outcome.kind = Outcome::Kind::readFailed;
      } else if (issue) {
        outcome.kind = Outcome::Kind::written;
        const StickAnswers::Request asking(answers);
        for (const ByteRange& part : block->parts) {
          const qint64 length = roundUpTo(part.length, sector);
          const ssize_t wrote = ::pwrite(device, block->buffer.data() + (part.offset - block->offset),
                                         static_cast<size_t>(length), part.offset);
          if (wrote == length) continue;
          outcome.kind = Outcome::Kind::writeFailed;
          outcome.error = wrote < 0 ? errno : EIO;
          break;
        }
      }
      if (outcome.kind != Outcome::Kind::written) halted.store(true);
      const qint64 offset = block->offset;
      pool.release(block);
      {
        std::lock_guard guard(lock);
        outcomes.emplace(offset, outcome);
      }
      arrived.notify_all();
    }
  }

  static constexpr qint64 tooBigMark = -2;
  static constexpr qint64 refusedMark = -3;
  static constexpr qint64 misfitMark = -4;

  BlockPool& pool;
  const qint64 blockBytes;
  StickAnswers& answers;
  BlockQueue toWrite;
  std::unique_ptr<HashStage> hasher;
  std::mutex digestsLock;
  std::map<std::size_t, QByteArray> digests;
  BlockHashes blockHashes;
  SparseWrite& sparse;
  std::function<bool()> stopped;
  std::atomic<bool> halted{false};
  std::mutex issueLock;
  std::mutex lock;
  std::condition_variable arrived;
  std::condition_variable windowMoved;
  std::size_t taken = 0;  // outcomes the job has taken
  std::map<qint64, Outcome> outcomes;
  std::jthread reader;
  std::vector<std::jthread> writers;
};

// The check pass's reads: several blocks read back at once (a device serves
// a few requests in flight faster than one after another), taken in order.
class ReadBackStages {
public:
  ReadBackStages(int device, const std::vector<ReadBack>& plan, qint64 sector, BlockPool& pool, StickAnswers& answers)
      : pool(pool), answers(answers), plan(plan) {
    for (int index = 0; index < readersAtOnce; ++index)
      readers.emplace_back([this, device, sector] { readBack(device, sector); });
  }
  ~ReadBackStages() {
    pool.close();
    {
      std::lock_guard guard(lock);
      stopping = true;
    }
    for (std::jthread& reader : readers) reader.join();
  }

  // The plan's block `index` read back, once it is there; its count is -1
  // where reading failed.
  Block* at(std::size_t index) {
    std::unique_lock held(lock);
    arrived.wait(held, [&] { return ready.contains(index); });
    return ready.extract(index).mapped();
  }

private:
  static constexpr int readersAtOnce = 4;

  void readBack(int device, qint64 sector) {
    for (;;) {
      // A block before an index: so the index the job waits for always
      // belongs to a reader that can finish it.
      Block* block = pool.take(1);
      if (!block) return;
      std::size_t index = 0;
      {
        std::lock_guard guard(lock);
        if (stopping || next >= plan.size()) {
          pool.release(block);
          return;
        }
        index = next++;
      }
      // The stretches written, one after another in the buffer: each but the
      // content's last is whole sectors, so every read stays aligned.
      const ReadBack& wanted = plan[index];
      qint64 filled = 0;
      bool whole = true;
      const StickAnswers::Request asking(answers);
      for (const ByteRange& part : wanted.parts) {
        const ssize_t got = ::pread(device, block->buffer.data() + filled, static_cast<size_t>(roundUpTo(part.length, sector)), part.offset);
        if (got < part.length) {
          whole = false;
          break;
        }
        filled += part.length;
      }
      block->offset = wanted.parts.front().offset;
      block->count = whole ? wanted.count : -1;
      {
        std::lock_guard guard(lock);
        ready.emplace(index, block);
      }
      arrived.notify_all();
    }
  }

  BlockPool& pool;
  StickAnswers& answers;
  const std::vector<ReadBack>& plan;
  std::mutex lock;
  std::condition_variable arrived;
  std::map<std::size_t, Block*> ready;
  std::size_t next = 0;
  bool stopping = false;
  std::vector<std::jthread> readers;
};

// The content passed through as it is read, and hashed on the way: for a
// digest of the decompressed image in an algorithm the write pass doesn't
// compute itself.
class DigestingStream : public ImageStream {
public:
  DigestingStream(ImageStream& inner, DigestAlgorithm algorithm)
      : ImageStream(inner.compression(), inner.fileSize(), inner.size()), inner(inner), digest(algorithm) {}
  qint64 read(char* buffer, qint64 capacity) override {
    const qint64 got = inner.read(buffer, capacity);
    if (got < 0) failure_ = inner.failure();
    else digest.add(buffer, got);
    return got;
  }
  qint64 fileBytesRead() const override { return inner.fileBytesRead(); }
  QByteArray finishHex() { return digest.finishHex(); }

private:
  ImageStream& inner;
  RunningDigest digest;
};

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
  const bool wholeDigest = expected_ && expected_->of != Of::file && !contentDigest;
  QByteArray written;
  std::vector<ReadBack> plan;
  qint64 length = 0;
  {
    WriteStages stages(pool, blockBytes, content, sparse, device.get(), capacity, sector, wholeDigest, [this] { return isCancelled(); },
                       answers_);
    send(progressAt(0));
    for (;;) {
      const WriteStages::Outcome outcome = stages.at(length);
      if (outcome.kind == WriteStages::Outcome::Kind::end) break;
      if (outcome.kind != WriteStages::Outcome::Kind::written) {
        const auto failed = stages.stop(length, outcome);
        // Blocks are issued in order: a stop before the first one left the stick as it was.
        if (!failed)
          return Event::failed(stopped(length == 0 ? JobFailure::Kind::stoppedUntouched : JobFailure::Kind::stoppedIncomplete));
        if (failed->second.kind == WriteStages::Outcome::Kind::readFailed)
          return Event::failed(imageFailure(content.failure()));
        if (failed->second.kind == WriteStages::Outcome::Kind::refused) return Event::failed(imageFailure(*stages.refusal));
        if (failed->second.kind == WriteStages::Outcome::Kind::tooBig)
          return Event::failed(aboutImage(JobFailure::Kind::imageTooBig));
        if (failed->second.kind == WriteStages::Outcome::Kind::misfit) {
          log(QStringLiteral("the image leaves its block map at %1 (%2)")
                  .arg(stages.misfit->offset)
                  .arg(stages.misfit->kind == SparseWrite::Misfit::Kind::digest     ? QStringLiteral("digest")
                       : stages.misfit->kind == SparseWrite::Misfit::Kind::notZeros ? QStringLiteral("notZeros")
                                                                                    : QStringLiteral("size")));
          JobFailure misfit = aboutImage(JobFailure::Kind::blockMapMismatch);
          misfit.offset = stages.misfit->offset;
          return Event::failed(misfit);
        }
        return writeFailedAt(failed->first, blockBytes, failed->second.error);
      }
      length += outcome.count;
      if (timer.due()) send(progressAt(length));
    }
    if (length == 0) return Event::failed(aboutImage(JobFailure::Kind::imageEmpty));
    written = stages.finish();
    plan = std::move(stages.written);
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
  }

  // Check pass: the next blocks are read while the ones before them are
  // hashed, each against its digest from the write; after a sparse write,
  // only what was written. The first block that differs ends it.
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  std::atomic<std::size_t> firstDifference{none};
  qint64 toCheck = 0;
  for (const ReadBack& each : plan) toCheck += each.pastImage ? 0 : each.count;
  {
    BlockHashes hashes(pool, [&plan, &firstDifference](std::size_t index, const QByteArray& digest) {
      if (digest == plan[index].digest) return;
      std::size_t lowest = firstDifference.load();
      while (index < lowest && !firstDifference.compare_exchange_weak(lowest, index)) {
      }
    });
    send(Event::progress(JobPhase::verify, 0, toCheck));
    ReadBackStages readers(device.get(), plan, sector, pool, answers_);
    for (std::size_t index = 0; index < plan.size() && firstDifference.load() == none; ++index) {
      if (isCancelled()) return Event::failed(stopped(JobFailure::Kind::stoppedInCheck));
      Block* block = readers.at(index);
      const qint64 offset = plan[index].parts.front().offset;
      if (block->count < 0) {
        failedRegion_ = StickRegion{offset, blockBytes};
        return Event::failed(failureOnStick(disk, JobFailure{.kind = JobFailure::Kind::readBackFailed, .offset = offset}));
      }
      hashes.push(block, index, {{block->buffer.data(), static_cast<std::size_t>(block->count)}});
      if (timer.due()) send(Event::progress(JobPhase::verify, std::min(hashes.hashedBytes(), toCheck), toCheck));
    }
    // Every block pushed is judged, so the first to differ is the lowest.
    hashes.finish();
    if (firstDifference.load() == none && timer.due()) send(Event::progress(JobPhase::verify, toCheck, toCheck));
  }

  if (const std::size_t differing = firstDifference.load(); differing != none) {
    failedRegion_ = StickRegion{plan[differing].parts.front().offset, blockBytes};
    return Event::failed(failureOnStick(disk, aboutImage(checkFailed({}))));
  }
  Event done = Event::finished();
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
