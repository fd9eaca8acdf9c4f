// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/HashStage.h"

namespace quorvel {

// Hashes queued blocks on a worker thread that starts with the object; finish closes the queue and
// joins the worker before it reads the digest.
HashStage::HashStage(BlockPool& pool) : pool(pool), worker([this] { work(); }) {}

HashStage::~HashStage() {
  // Set before the queue closes, so blocks popped from here on are released unhashed.
  abandoned.store(true);
  queue.close();
}

QByteArray HashStage::finish() {
  queue.close();
  worker.join();
  return digest.finish();
}

void HashStage::work() {
  while (Block* block = queue.pop()) {
    if (!abandoned.load()) {
      digest.add(block->buffer.data(), block->count);
      hashed.fetch_add(block->count);
    }
    pool.release(block);
  }
}

}  // namespace quorvel
