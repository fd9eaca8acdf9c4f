// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/BlockCheck.h"

#include "core/jobs/BlockHashes.h"
#include "core/jobs/BlockQueue.h"
#include "core/jobs/StickAnswers.h"

#include <atomic>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace quorvel {

namespace {

qint64 roundUpTo(qint64 count, qint64 unit) { return (count + unit - 1) / unit * unit; }

// The check pass's reads: several blocks read back at once (a device serves
// a few requests in flight faster than one after another), taken in order.
class ReadBackStages {
public:
  ReadBackStages(int device, const std::vector<WrittenBlock>& plan, qint64 sector, BlockPool& pool, StickAnswers& answers)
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
      const WrittenBlock& wanted = plan[index];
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
  const std::vector<WrittenBlock>& plan;
  std::mutex lock;
  std::condition_variable arrived;
  std::map<std::size_t, Block*> ready;
  std::size_t next = 0;
  bool stopping = false;
  std::vector<std::jthread> readers;
};

}  // namespace

BlockCheckOutcome checkBlocks(int target, const std::vector<WrittenBlock>& written, qint64 sector, BlockPool& pool,
                              StickAnswers& answers, const std::function<bool()>& stopped,
                              const std::function<void(qint64 done, qint64 total)>& progress) {
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  std::atomic<std::size_t> firstDifference{none};
  qint64 total = 0;
  for (const WrittenBlock& each : written) total += each.pastImage ? 0 : each.count;
  {
    BlockHashes hashes(pool, [&written, &firstDifference](std::size_t index, const QByteArray& digest) {
      if (digest == written[index].digest) return;
      std::size_t lowest = firstDifference.load();
      while (index < lowest && !firstDifference.compare_exchange_weak(lowest, index)) {
      }
    });
    progress(0, total);
    ReadBackStages readers(target, written, sector, pool, answers);
    for (std::size_t index = 0; index < written.size() && firstDifference.load() == none; ++index) {
      if (stopped()) return {BlockCheckOutcome::Kind::stopped};
      Block* block = readers.at(index);
      if (block->count < 0) return {BlockCheckOutcome::Kind::readFailed, written[index].parts.front().offset};
      hashes.push(block, index, {{block->buffer.data(), static_cast<std::size_t>(block->count)}});
      progress(std::min(hashes.hashedBytes(), total), total);
    }
    // Every block pushed is judged, so the first to differ is the lowest.
    hashes.finish();
  }
  if (const std::size_t differing = firstDifference.load(); differing != none)
    return {BlockCheckOutcome::Kind::differs, written[differing].parts.front().offset};
  progress(total, total);
  return {};
}

}  // namespace quorvel
