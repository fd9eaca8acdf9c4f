// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/BlockQueue.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace quorvel {

// SHA-256 of each block on its own, on a few threads at once: one core's
// SHA-256 is slower than a fast device, and a digest a block tells where a
// stick differs. The threads are shared by every job of the process, as
// many as the machine has cores (up to 8), so several sticks written at once
// don't take a few threads each. Each pushed block goes back to its pool
// once hashed.
class BlockHashes {
public:
  // Called on a hashing thread with a block's number and digest.
  using Hashed = std::function<void(std::size_t index, const QByteArray& digest)>;

  BlockHashes(BlockPool& pool, Hashed hashed);
  // Without `finish`: what is still queued goes back to the pool unhashed.
  ~BlockHashes();
  BlockHashes(const BlockHashes&) = delete;
  BlockHashes& operator=(const BlockHashes&) = delete;

  // Hashes `parts`, stretches of `block`'s buffer one after another, as block `index`.
  void push(Block* block, std::size_t index, std::vector<std::span<const char>> parts);
  qint64 hashedBytes() const { return hashed_.load(); }
  // Waits for every pushed block.
  void finish();

private:
  void hash(Block* block, std::size_t index, const std::vector<std::span<const char>>& parts);

  BlockPool& pool;
  Hashed hashed;
  std::mutex lock;
  std::condition_variable idle;
  int pending = 0;
  bool closed = false;
  std::atomic<bool> abandoned{false};
  std::atomic<qint64> hashed_{0};
};

}  // namespace quorvel
