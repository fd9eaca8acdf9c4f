// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/BlockHashes.h"

#include "core/checksums/RunningDigest.h"

#include <algorithm>

namespace quorvel {

namespace {

// Enough to hash ahead of any device on the cores most machines have; the
// rest of a pass (reading, the device's requests) needs little CPU.
int hashingThreads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u)); }

}  // namespace

BlockHashes::BlockHashes(BlockPool& pool, Hashed hashed) : pool(pool), hashed(std::move(hashed)) {
  for (int index = 0; index < hashingThreads(); ++index) workers.emplace_back([this] { work(); });
}

BlockHashes::~BlockHashes() {
  abandoned.store(true);
  finish();
}

void BlockHashes::push(Block* block, std::size_t index, std::vector<std::span<const char>> parts) {
  {
    std::lock_guard guard(lock);
    if (!closed) {
      queue.push_back({block, index, std::move(parts)});
      block = nullptr;
    }
  }
  if (block) pool.release(block);
  else changed.notify_one();
}

void BlockHashes::finish() {
  {
    std::lock_guard guard(lock);
    closed = true;
  }
  changed.notify_all();
  for (std::jthread& worker : workers) {
    if (worker.joinable()) worker.join();
  }
}

void BlockHashes::work() {
  for (;;) {
    std::unique_lock held(lock);
    changed.wait(held, [this] { return closed || !queue.empty(); });
    if (queue.empty()) return;
    Work next = std::move(queue.front());
    queue.pop_front();
    held.unlock();
    if (!abandoned.load()) {
      RunningDigest digest(DigestAlgorithm::sha256);
      qint64 count = 0;
      for (const std::span<const char>& part : next.parts) {
        digest.add(part.data(), static_cast<qint64>(part.size()));
        count += static_cast<qint64>(part.size());
      }
      hashed(next.index, digest.finish());
      hashed_.fetch_add(count);
    }
    pool.release(next.block);
  }
}

}  // namespace quorvel
