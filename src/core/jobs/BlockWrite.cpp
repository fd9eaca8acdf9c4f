// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/BlockWrite.h"

#include "core/images/ImageFormats.h"
#include "core/jobs/BlockHashes.h"
#include "core/jobs/BlockQueue.h"
#include "core/jobs/HashStage.h"
#include "core/jobs/StickAnswers.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace quorvel {

namespace {

qint64 roundUpTo(qint64 count, qint64 unit) { return (count + unit - 1) / unit * unit; }

}  // namespace

// The stages: the image read ahead into the pool's blocks, each block
// hashed on its own beside it (and the whole content in order, where a
// digest of it is wanted), and written by a few writers at once (a device
// serves several requests in flight faster than one after another). The job
// takes the outcomes in order. At the first failure no writer starts another
// block; those already in flight finish.
class BlockWrite::Stages {
public:
  using Outcome = BlockWrite::Outcome;

  Stages(BlockPool& pool, qint64 blockBytes, ImageStream& image, SparseWrite& sparse, int device, qint64 capacity,
              qint64 sector, bool wholeDigest, std::function<bool()> stopped, StickAnswers& answers)
      : pool(pool), blockBytes(blockBytes), answers(answers), hasher(wholeDigest ? std::make_unique<HashStage>(pool) : nullptr),
        blockHashes(pool,
                    [this](std::size_t index, const QByteArray& digest) {
                      std::lock_guard guard(digestsLock);
                      digests.emplace(index, digest);
                    }),
        sparse(sparse), stopped(std::move(stopped)),
        reader([this, &image, capacity, sector] { readAhead(image, capacity, sector); }) {
    for (int index = 0; index < BlockWrite::writesInFlight; ++index)
      writers.emplace_back([this, device, sector] { writeBlocks(device, sector); });
  }
  ~Stages() { end(); }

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
  std::vector<WrittenBlock> written;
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
    WrittenBlock readBack;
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
          windowMoved.wait(held, [&] { return halted.load() || block->sequence < taken + BlockWrite::writesInFlight; });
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

BlockWrite::BlockWrite(BlockPool& pool, qint64 blockBytes, ImageStream& source, SparseWrite& sparse, int target, qint64 capacity,
                       qint64 sector, bool wholeDigest, std::function<bool()> stopped, StickAnswers& answers)
    : stages_(std::make_unique<Stages>(pool, blockBytes, source, sparse, target, capacity, sector, wholeDigest, std::move(stopped),
                                       answers)) {}

BlockWrite::~BlockWrite() = default;

BlockWrite::Outcome BlockWrite::at(qint64 offset) { return stages_->at(offset); }

std::optional<std::pair<qint64, BlockWrite::Outcome>> BlockWrite::stop(qint64 offset, const Outcome& taken) {
  return stages_->stop(offset, taken);
}

std::pair<std::vector<WrittenBlock>, QByteArray> BlockWrite::finish() {
  QByteArray whole = stages_->finish();
  return {std::move(stages_->written), std::move(whole)};
}

std::optional<ImageFailure> BlockWrite::refusal() const { return stages_->refusal; }

std::optional<SparseWrite::Misfit> BlockWrite::misfit() const { return stages_->misfit; }

}  // namespace quorvel
