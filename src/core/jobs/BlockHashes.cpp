// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/BlockHashes.h"

#include "core/checksums/RunningDigest.h"

#include <QThreadPool>

#include <algorithm>
#include <thread>

namespace quorvel {

namespace {

// A pool of its own: the global one runs other work (listings) that may
// block. Never destroyed: a job may still hash while the process exits.
QThreadPool& hashingThreads() {
  static QThreadPool* threads = [] {
    auto* made = new QThreadPool;
    made->setMaxThreadCount(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)));
    return made;
  }();
  return *threads;
}

}  // namespace

BlockHashes::BlockHashes(BlockPool& pool, Hashed hashed) : pool(pool), hashed(std::move(hashed)) {}

BlockHashes::~BlockHashes() {
  abandoned.store(true);
  finish();
}

void BlockHashes::push(Block* block, std::size_t index, std::vector<std::span<const char>> parts) {
  {
    std::lock_guard guard(lock);
    if (closed) {
      pool.release(block);
      return;
    }
    ++pending;
  }
  hashingThreads().start([this, block, index, parts = std::move(parts)] {
    hash(block, index, parts);
    // The last touch of this object: `finish` returns only once every task has counted itself out.
    std::lock_guard guard(lock);
    --pending;
    idle.notify_all();
  });
}

void BlockHashes::finish() {
  std::unique_lock held(lock);
  closed = true;
  idle.wait(held, [this] { return pending == 0; });
}

void BlockHashes::hash(Block* block, std::size_t index, const std::vector<std::span<const char>>& parts) {
  if (!abandoned.load()) {
    RunningDigest digest(DigestAlgorithm::sha256);
    qint64 count = 0;
    for (const std::span<const char>& part : parts) {
      digest.add(part.data(), static_cast<qint64>(part.size()));
      count += static_cast<qint64>(part.size());
    }
    hashed(index, digest.finish());
    hashed_.fetch_add(count);
  }
  pool.release(block);
}

}  // namespace quorvel
