// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/StickJob.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace quorvel {

// The places a test of `size` bytes writes to, in blocks of `block` bytes:
// both ends, every power of two and the block before it, and an even
// spread in between. Sorted, distinct, all within the size.
std::vector<qint64> probeOffsets(qint64 size, qint64 block);

// One probe block: a header naming the offset, the disk and the run's
// nonce, then bytes drawn from those, so a block holds nothing but itself.
QByteArray probeBlock(qint64 offset, const QString& disk, const QByteArray& nonce, qint64 block);

// Which probe a block read back is: its offset, when it is one of this run's.
std::optional<qint64> probeOffsetOf(const QByteArray& read, const QString& disk, const QByteArray& nonce);

// Tests a stick: writes blocks that can't be mistaken (each names its own
// offset, the disk and this run) at places spread over the whole claimed
// size, then reads each back uncached. Its final event: `finished` with the
// verdict when the stick passed, else `failed` with it (or with what kept
// the test from running). The stick
// is overwritten where the probes go.
class StickTester : public StickJob {
public:
  JobKind kind() const override { return JobKind::test; }

  // A probe: one 4 KiB page, the unit a stick maps; bigger on a device with bigger logical blocks.
  static constexpr qint64 probeSize = 4096;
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

  explicit StickTester(std::optional<StickRegion> weakSpot = std::nullopt, Kind kind = Kind::quick)
      : weakSpot(weakSpot), testKind(kind) {}

protected:
  JobEvent run(const UsbDisk& disk, const Send& send) override;

private:
  // Every block, in order: a verdict on all of them.
  StickVerdict testEveryBlock(int device, const UsbDisk& disk, qint64 block, const QByteArray& nonce, const Send& send);
  // The job's end for `verdict`: a sound (or only slow) stick restored first.
  JobEvent ended(StickVerdict verdict, const UsbDisk& disk);

  std::optional<StickRegion> weakSpot;  // where a write failed: probed densely, twice
  Kind testKind = Kind::quick;
};

}  // namespace quorvel
