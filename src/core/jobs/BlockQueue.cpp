// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/BlockQueue.h"

namespace quorvel {

// Hands blocks between threads and recycles a fixed set of them. A pool is built on a queue of
// free blocks: `take` pops one, waiting if there is none, and the last `release` pushes it back.
// Closing wakes all waiters; a plain queue still gives out what it holds, while a closed pool
// gives out nothing more.
void BlockQueue::push(Block* block) {
  {
    std::lock_guard guard(lock);
    if (closed) return;
    blocks.push_back(block);
  }
  changed.notify_one();
}

Block* BlockQueue::pop() {
  std::unique_lock held(lock);
  changed.wait(held, [this] { return closed || !blocks.empty(); });
  // Past the wait, an empty queue can only mean a closed one.
  if (blocks.empty()) return nullptr;
  Block* block = blocks.front();
  blocks.pop_front();
  return block;
}

void BlockQueue::close() {
  {
    std::lock_guard guard(lock);
    closed = true;
  }
  changed.notify_all();
}

BlockPool::BlockPool(int count, qint64 capacity) {
  for (int index = 0; index < count; ++index) {
    blocks.push_back(std::make_unique<Block>(capacity));
    free.push(blocks.back().get());
  }
}

Block* BlockPool::take(int holders) {
  Block* block = free.pop();
  if (!block || closed.load()) return nullptr;
  block->holders.store(holders);
  return block;
}

void BlockPool::close() {
  closed.store(true);
  free.close();
}

void BlockPool::release(Block* block) {
  // `fetch_sub` returns the count before it: of two holders the first sees 2, the last sees 1 and
  // frees the block.
  if (block->holders.fetch_sub(1) == 1) free.push(block);
}

}  // namespace quorvel
