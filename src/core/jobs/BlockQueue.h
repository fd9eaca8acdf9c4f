// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ByteRanges.h"
#include "core/system/AlignedBuffer.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvel {

// One buffer of a pass in flight between its stages (reading, hashing, writing).
struct Block {
  explicit Block(qint64 capacity) : buffer(capacity) {}

  AlignedBuffer buffer;
  qint64 offset = 0;
  std::size_t sequence = 0;     // its place in the pass
  qint64 count = 0;             // bytes of data; -1 when reading them failed
  ByteRanges parts;             // the stretches of it to write, where not all of it
  std::atomic<int> holders{0};  // stages still using the buffer
};

// A closable first-in first-out hand-over of blocks between long-lived threads.
class BlockQueue {
public:
  void push(Block* block);
  // The next block; nullptr once the queue is closed and empty.
  Block* pop();
  // Wakes every waiting `pop`; later pushes are dropped.
  void close();

private:
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Block*> blocks;
  bool closed = false;
};

// A fixed set of blocks: at most this many are in flight, which bounds the
// memory of a pass however far one stage runs ahead of another.
class BlockPool {
public:
  BlockPool(int count, qint64 capacity);

  // A free block for `holders` stages, or nullptr once the pool is closed.
  Block* take(int holders);
  // Called by each holder when done; the last one frees the block.
  void release(Block* block);
  // Ends every wait in `take`, so a producer waiting for space stops.
  void close();

private:
  std::vector<std::unique_ptr<Block>> blocks;
  BlockQueue free;
  std::atomic<bool> closed{false};
};

}  // namespace quorvel
