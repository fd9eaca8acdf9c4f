// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/ByteRanges.h"
#include "core/images/ImageStream.h"
#include "core/jobs/SparseWrite.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

class BlockPool;
class StickAnswers;

// One block as the write put it on its target: the stretches written (all of
// it unless the write was sparse) and their SHA-256, for the check to read back.
struct WrittenBlock {
  ByteRanges parts;
  qint64 count = 0;
  QByteArray digest;
  bool pastImage = false;  // a stretch beyond the image (a zeroed tail): checked, not counted in the check's progress

  friend bool operator==(const WrittenBlock&, const WrittenBlock&) = default;
};

// The block engine's write pass: a source (any ImageStream: the image file,
// its decoder, a read shared by several sticks) read ahead into the pool's
// blocks, each block hashed on its own beside it (and the whole content in
// order, where a digest of it is wanted), and written to a target (a
// descriptor: a stick, or a file) by a few writers at once. The caller takes
// the outcomes in order. At the first failure no writer starts another
// block; those already in flight finish.
class BlockWrite {
public:
  // Writes of a block each kept in flight.
  static constexpr int writesInFlight = 4;

  // What became of one block.
  struct Outcome {
    // end: the content ended before this offset; tooBig: it goes on past the target's end.
    // refused: the content is an archive, not an image (`refusal`).
    // misfit: the content leaves its block map (`misfit`).
    enum class Kind { written, writeFailed, readFailed, tooBig, refused, misfit, notWritten, end };
    Kind kind = Kind::notWritten;
    qint64 count = 0;
    int error = 0;
  };

  // `capacity`: the target's size; `sector`: its transfers' unit;
  // `wholeDigest`: the whole content's SHA-256 is taken too.
  BlockWrite(BlockPool& pool, qint64 blockBytes, ImageStream& source, SparseWrite& sparse, int target, qint64 capacity,
             qint64 sector, bool wholeDigest, std::function<bool()> stopped, StickAnswers& answers);
  ~BlockWrite();
  BlockWrite(const BlockWrite&) = delete;
  BlockWrite& operator=(const BlockWrite&) = delete;

  // The outcome of the block at `offset`, once it is known.
  Outcome at(qint64 offset);
  // Stops issuing writes and waits for those in flight; then the lowest
  // offset that failed, if any did, `taken` (the one the caller holds) included.
  std::optional<std::pair<qint64, Outcome>> stop(qint64 offset, const Outcome& taken);
  // Once every block is written: what the check reads back, each block with
  // its digest, and the digest of all that was read where it was wanted.
  // The pool's blocks are all free again then, for the check.
  std::pair<std::vector<WrittenBlock>, QByteArray> finish();
  // Why the content was refused, once an outcome says so.
  std::optional<ImageFailure> refusal() const;
  std::optional<SparseWrite::Misfit> misfit() const;

private:
  class Stages;
  std::unique_ptr<Stages> stages_;
};

}  // namespace quorvel
