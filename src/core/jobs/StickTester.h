// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/StickJob.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace quorvel {

// What a stick holds, found by writing blocks that can't be mistaken (each
// names its own offset, the disk and this run) at places spread over the
// whole claimed size, then reading each back uncached.
struct StickVerdict {
  enum class Kind { passed, fake, failing, slow };
  Kind kind = Kind::passed;
  qint64 realCapacity = 0;  // fake: about what it really holds
  qint64 failingAt = 0;     // failing: the first place that lost data
  qint64 writeSpeed = 0;    // bytes a second, measured while flushing its cache (0: not measured)
  qint64 readSpeed = 0;
  qint64 usable = 0;        // failing, full test: the bytes that held what was written
  int badRegions = 0;       // failing, full test: stretches that lost it

  friend bool operator==(const StickVerdict&, const StickVerdict&) = default;
};

// The places a test of `size` bytes writes to, in blocks of `block` bytes:
// both ends, every power of two and the block before it, and an even
// spread in between. Sorted, distinct, all within the size.
std::vector<qint64> probeOffsets(qint64 size, qint64 block);

// One probe block: a header naming the offset, the disk and the run's
// nonce, then bytes drawn from those, so a block holds nothing but itself.
QByteArray probeBlock(qint64 offset, const QString& disk, const QByteArray& nonce, qint64 block);

// Which probe a block read back is: its offset, when it is one of this run's.
std::optional<qint64> probeOffsetOf(const QByteArray& read, const QString& disk, const QByteArray& nonce);

// The verdict in the user's words; a stick that passed after a failed write
// is worth another try.
QString verdictText(const StickVerdict& verdict, qint64 claimedSize, bool afterFailedWrite = false);

// Tests a stick through the same consent and privileged open as the raw
// writer. Its final event: `finished` when the stick passed, else `failed`
// with the verdict's words (or what kept the test from running). The stick
// is overwritten where the probes go.
class StickTester : public StickJob {
public:
  static constexpr qint64 blockSize = 4096;
  // Written between the probes and their reading back: more than the cache
  // of any stick holds (counterfeits keep megabytes to a few hundred), so
  // the probes are read from its memory, not its cache. Half the claimed
  // size at most.
  static constexpr qint64 flushBytes = 512LL * 1024 * 1024;
  // Slower than this is far below what USB 2 carries: said in the verdict.
  static constexpr qint64 slowSpeed = 2'000'000;

  // Quick: probes spread over the stick, a cache flushed between writing
  // and reading them (a minute or so). Full: every block written with its
  // own tag and read back, as surface testers do (the stick's size twice
  // at its own speed).
  enum class Kind { quick, full };

  explicit StickTester(std::optional<StickRegion> suspect = std::nullopt, Kind kind = Kind::quick)
      : suspect(suspect), kind(kind) {}

protected:
  JobEvent run(const QUrl& image, const UsbDisk& disk, const Send& send) override;
  QString logPrefix() const override { return QStringLiteral("stick test "); }

private:
  // Every block, in order: a verdict on all of them.
  StickVerdict testEveryBlock(int device, const UsbDisk& disk, qint64 block, const QByteArray& nonce, const Send& send);
  // The job's end for `verdict`: a sound (or only slow) stick restored first.
  JobEvent ended(const StickVerdict& verdict, const UsbDisk& disk);

  std::optional<StickRegion> suspect;
  Kind kind = Kind::quick;
};

}  // namespace quorvel
