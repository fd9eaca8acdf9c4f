// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/Bzip2Blocks.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {

// bzip2 blocks decoded on several threads and taken in the order they were
// added. Each block's decoder holds at most `heldPerBlock` bytes the taker
// hasn't taken (plus the piece it is making), so memory stays bounded
// however far runs expand: workers × (held + 1 MiB) for the content, plus
// the compressed blocks added and not yet decoded.
class Bzip2Decoders {
public:
  Bzip2Decoders(int workers, qint64 heldPerBlock);
  ~Bzip2Decoders();
  Bzip2Decoders(const Bzip2Decoders&) = delete;
  Bzip2Decoders& operator=(const Bzip2Decoders&) = delete;

  void add(QByteArray bytes, const Bzip2Block& block);
  // Blocks added and not yet taken whole.
  qsizetype waiting() const;

  struct Taken {
    qint64 count = 0;       // bytes copied; 0: the oldest block is done (and gone)
    bool failed = false;  // the oldest block didn't decode
    bool partly = false;  // ...after some of its content was taken
  };
  // The oldest block's next bytes, waiting for them to be decoded.
  Taken take(char* buffer, qint64 capacity);

private:
  struct Job;
  void work();

  const qint64 heldPerBlock;
  mutable std::mutex lock;
  std::condition_variable changed;
  std::deque<std::shared_ptr<Job>> jobs;
  bool stopping = false;
  std::vector<std::jthread> workers;
};

}  // namespace quorvel
