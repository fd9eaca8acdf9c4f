// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/BlockQueue.h"
#include "core/checksums/RunningDigest.h"

#include <QByteArray>

#include <atomic>
#include <thread>

namespace quorvel {

// SHA-256 of a pass's blocks, in order, on a thread of its own, so that
// hashing one block overlaps reading and writing the next. Each pushed block
// goes back to its pool once hashed. Both writers hash through this stage.
class HashStage {
public:
  explicit HashStage(BlockPool& pool);
  // Without `finish`: what is still queued goes back to the pool unhashed.
  ~HashStage();
  HashStage(const HashStage&) = delete;
  HashStage& operator=(const HashStage&) = delete;

  void push(Block* block) { queue.push(block); }
  qint64 hashedBytes() const { return hashed.load(); }
  // Waits for every pushed block; the digest of all of them.
  QByteArray finish();

private:
  void work();

  BlockPool& pool;
  BlockQueue queue;
  RunningDigest digest{DigestAlgorithm::sha256};
  std::atomic<qint64> hashed{0};
  std::atomic<bool> abandoned{false};
  std::jthread worker;
};

}  // namespace quorvel
