// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/BlockWrite.h"

#include <functional>
#include <vector>

namespace quorvel {

class BlockPool;
class StickAnswers;

// How the block engine's check pass ended: every block read back matched,
// a stop, or the first block that couldn't be read or differs, by its place.
struct BlockCheckOutcome {
  enum class Kind { matched, stopped, readFailed, differs };
  Kind kind = Kind::matched;
  qint64 offset = 0;  // readFailed, differs: where the block begins

  friend bool operator==(const BlockCheckOutcome&, const BlockCheckOutcome&) = default;
};

// The check pass: the written blocks read back from `target` past its cache
// (a few at once) while the ones before them are hashed, each against its
// digest from the write; after a sparse write only what was written. The
// first block that differs ends it. `progress` hears the bytes compared of
// `total` (the blocks not past the image), now and then.
BlockCheckOutcome checkBlocks(int target, const std::vector<WrittenBlock>& written, qint64 sector, BlockPool& pool,
                              StickAnswers& answers, const std::function<bool()>& stopped,
                              const std::function<void(qint64 done, qint64 total)>& progress);

}  // namespace quorvel
