// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/StickTester.h"

#include "core/system/AlignedBuffer.h"
#include "core/system/FileDescriptor.h"
#include "core/system/Log.h"
#include "core/jobs/StickAccess.h"
#include "core/jobs/StickRestorer.h"
#include "core/jobs/TargetCheck.h"
#include "platform/RawDevice.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <numeric>

#include <unistd.h>

namespace quorvel {

namespace {

// sizeof gives 19: 18 characters and the closing zero. probeOffsetOf relies on that to find the
// offset that follows.
constexpr char magic[] = "QUORVEL STICK TEST";
// 48 bytes of text fields, then the 16 bytes of the nonce.
constexpr qint64 headerSize = 64;

// Rounds a value that isn't negative down to a whole block: 10000 with blocks of 4096 gives 8192.
qint64 alignDown(qint64 value, qint64 block) { return value / block * block; }

}  // namespace

// Gives sorted, distinct offsets at which a whole block fits. `block` has to divide 1 MiB, or the
// pairs around the powers of two would miss the block boundaries.
std::vector<qint64> probeOffsets(qint64 size, qint64 block) {
  std::vector<qint64> offsets;
  // Start of the last whole block. A size below one block makes it negative, and the list stays
  // empty.
  const qint64 last = alignDown(size, block) - block;
  if (last < 0) return offsets;
  offsets.push_back(0);
  offsets.push_back(last);
  // Counterfeit sticks wrap at a power of two, or close below one.
  for (qint64 power = qint64{1} << 20; power <= last; power <<= 1) {
    // One probe on either side of the boundary. On a stick that wraps at 1 GiB, the probe at 1 GiB
    // lands on the one at 0, while the block just below the boundary still reads back as itself.
    offsets.push_back(power - block);
    offsets.push_back(power);
  }
  constexpr int spread = 64;
  // 63 more probes, about 1/64 of the stick apart, so that a loss away from the powers of two is
  // noticed too.
  for (int step = 1; step < spread; ++step) offsets.push_back(alignDown(last / spread * step, block));
  std::sort(offsets.begin(), offsets.end());
  // unique drops only neighbours that are equal, so it needs the sort. On small sticks many of the
  // spread probes fall on the same block.
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  return offsets;
}

// Depends on nothing but its arguments. That lets a reader rebuild the expected block instead of
// keeping it, and lets the same offset be written twice with the same bytes.
QByteArray probeBlock(qint64 offset, const QString& disk, const QByteArray& nonce, qint64 block) {
  QByteArray bytes(block, '\0');
  // The zero after each field lets probeOffsetOf cut the offset out again.
  QByteArray header = QByteArray(magic) + '\0' + QByteArray::number(offset) + '\0' + disk.toUtf8() + '\0';
  // The text is cut or padded to 48 bytes so that the nonce sits at bytes 48 to 63 whatever the
  // name's length. Offset 1048576 on disk4 takes 19 + 8 + 6 = 33 bytes and gets 15 zeros.
  header = header.leftJustified(headerSize - nonce.size(), '\0', true) + nonce;
  bytes.replace(0, header.size(), header);
  // The rest drawn from the header's digest: a block copied to another
  // place, or half written, doesn't pass for this one. A fast generator, as
  // the test writes hundreds of megabytes of probes.
  const QByteArray digest = QCryptographicHash::hash(header, QCryptographicHash::Sha256);
  quint64 state = 0;
  std::memcpy(&state, digest.constData(), sizeof state);
  // Shifts and exclusive-ors keep a zero state at zero for good; the set bit rules that out.
  state |= 1;
  // Fills whole 8-byte words: 504 of them in a block of 4096. A tail shorter than 8 bytes would
  // stay zero.
  for (qint64 at = headerSize; at + 8 <= block; at += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(bytes.data() + at, &state, sizeof state);
  }
  return bytes;
}

// Tells which probe of this run a block holds, if it holds one intact; a return other than the
// offset read from means the write landed elsewhere.
std::optional<qint64> probeOffsetOf(const QByteArray& read, const QString& disk, const QByteArray& nonce) {
  // A cheap look at the fixed fields before the costly rebuild. The nonce also turns away probes
  // left by an earlier run.
  if (!read.startsWith(QByteArray(magic) + '\0') || !read.mid(headerSize - nonce.size(), nonce.size()).startsWith(nonce))
    return std::nullopt;
  bool number = false;
  const qint64 offset = read.mid(sizeof magic).split('\0').value(0).toLongLong(&number);
  // The offset is believed only if the block rebuilt from it matches byte for byte, so a damaged
  // probe counts as lost, not as another's.
  if (!number || probeBlock(offset, disk, nonce, read.size()) != read) return std::nullopt;
  return offset;
}

JobEvent StickTester::run(const UsbDisk& disk, const Send& send) {
  using Event = JobEvent;
  if (const auto refusal = checkTarget(disk)) return Event::failed(*refusal);
  // `opened` owns the claim and the descriptor, so it has to outlive the whole test, the restore
  // in `ended` included; `device` below refers into it.
  StickAccess::OpenedStick opened = StickAccess::openStick(disk, consentPrompt_, [this] { return isCancelled(); }, answers_);
  if (const auto* end = std::get_if<JobEvent>(&opened)) return *end;
  FileDescriptor& device = *std::get<StickAccess::OpenStick>(opened).device;
  // Raw devices transfer whole logical blocks, so a probe may not be smaller than one.
  const qint64 block = std::max(probeSize, platform::logicalBlockSize(device.get()));
  constexpr qint64 chunk = 1024 * 1024;  // the band's transfers

  QByteArray nonce(16, Qt::Uninitialized);
  // fillRange counts 32-bit words: 16 bytes are 4 of them.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), nonce.size() / 4);
  if (testKind == Kind::full) {
    const StickVerdict verdict = testEveryBlock(device.get(), disk, block, nonce, send);
    // Closed before `ended`, which may have the disk tool erase the disk.
    device.close();
    // A stopped test returns an empty verdict, which must not reach `ended` and be judged as a
    // result.
    if (isCancelled()) return Event::failed(JobFailure::Kind::stoppedIncomplete);
    return ended(verdict, disk);
  }
  std::vector<qint64> offsets = probeOffsets(disk.size, block);
  // Where a write's check failed: every block there, up to 16 MiB of them.
  std::vector<qint64> dense;
  if (weakSpot && weakSpot->offset >= 0 && weakSpot->offset < disk.size) {
    const qint64 from = alignDown(weakSpot->offset, block);
    // At least one block, at most 16 MiB, and no further than the last whole block. With blocks of
    // 4096, a length of 1 gives one probe and 64 MiB gives 4096.
    const qint64 to = std::min(alignDown(disk.size, block), from + std::clamp(weakSpot->length, block, qint64{16} * chunk));
    for (qint64 offset = from; offset < to; offset += block) dense.push_back(offset);
    // The dense offsets join the ordinary ones for the first pass and are kept apart for a second
    // one below.
    offsets.insert(offsets.end(), dense.begin(), dense.end());
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  }
  // Starts at offset 0 and covers at most half the stick, in whole MiB. Below 2 MiB it is 0, and
  // no speed is measured.
  const qint64 band = std::min(flushBytes, alignDown(disk.size / 2, chunk));
  const qint64 sample = std::min(band, 32 * chunk);
  const auto probes = static_cast<qint64>(offsets.size());

  AlignedBuffer buffer(std::max(block, chunk));
  // `length` must be a multiple of `block` and fit the buffer.
  const auto fillProbes = [&](qint64 offset, qint64 length) {
    for (qint64 at = 0; at < length; at += block) {
      const QByteArray bytes = probeBlock(offset + at, disk.id, nonce, block);
      std::memcpy(buffer.data() + at, bytes.constData(), static_cast<size_t>(block));
    }
  };
  const auto writeProbes = [&](qint64 offset, qint64 length) {
    fillProbes(offset, length);
    // A short write counts as a failed one.
    return ::pwrite(device.get(), buffer.data(), static_cast<size_t>(length), offset) == length;
  };
  std::optional<qint64> firstLoss;
  // Keeps the lowest offset, since losses aren't reported in rising order: the band and the weak
  // spot are gone through apart from the probes.
  const auto lost = [&firstLoss](qint64 offset) { firstLoss = std::min(firstLoss.value_or(offset), offset); };
  // offset → the probe it reads back as, when that is another one.
  std::vector<std::pair<qint64, qint64>> aliased;
  // Reads `length` bytes at `offset` and judges each block: its own probe, another's, or none.
  const auto readProbes = [&](qint64 offset, qint64 length) {
    // A failed read gives no block to judge, so the loss is put at the start of the transfer.
    if (::pread(device.get(), buffer.data(), static_cast<size_t>(length), offset) != length) {
      lost(offset);
      return;
    }
    for (qint64 at = 0; at < length; at += block) {
      const auto found = probeOffsetOf(QByteArray(buffer.data() + at, block), disk.id, nonce);
      if (!found) lost(offset + at);
      else if (*found != offset + at) aliased.emplace_back(offset + at, *found);
    }
  };

  const qint64 writeTotal = probes * block + band;
  qint64 done = 0;
  ProgressTimer timer;
  send(Event::progress(JobPhase::write, 0, writeTotal));
  // Rising order matters on a stick that wraps: the later, higher probe overwrites the earlier
  // one, which then reads back with the higher offset.
  for (const qint64 offset : offsets) {
    if (isCancelled()) return Event::failed(JobFailure::Kind::stoppedIncomplete);
    // A refused write is noted and the test goes on, so that the verdict rests on the whole stick.
    if (!writeProbes(offset, block)) lost(offset);
    done += block;
    if (timer.due()) send(Event::progress(JobPhase::write, done, writeTotal));
  }
  // The band: probes too, so that on a counterfeit whatever it overwrites
  // reads back as a probe of another place.
  QElapsedTimer clock;
  clock.start();
  // Overwriting probes already written here does no harm, as a block's bytes depend on its offset
  // and are the same both times.
  for (qint64 offset = 0; offset < band; offset += chunk) {
    if (isCancelled()) return Event::failed(JobFailure::Kind::stoppedIncomplete);
    if (!writeProbes(offset, chunk)) lost(offset);
    done += chunk;
    if (timer.due()) send(Event::progress(JobPhase::write, done, writeTotal));
  }
  ::fdatasync(device.get());
  // The clock is read after the flush, so data still in a cache isn't counted as written for free.
  // 256 MiB in 8000 ms gives 33,554,432 bytes/s; the 1 guards against dividing by zero.
  const qint64 writeSpeed = band > 0 ? band * 1000 / std::max<qint64>(clock.elapsed(), 1) : 0;

  // The dense blocks are already among the probes and count again for their second reading.
  const qint64 readTotal = sample + probes * block + static_cast<qint64>(dense.size()) * block;
  done = 0;
  send(Event::progress(JobPhase::verify, 0, readTotal));
  clock.restart();
  for (qint64 offset = 0; offset < sample; offset += chunk) {
    if (isCancelled()) return Event::failed(JobFailure::Kind::stoppedInCheck);
    readProbes(offset, chunk);
    done += chunk;
    if (timer.due()) send(Event::progress(JobPhase::verify, done, readTotal));
  }
  const qint64 readSpeed = sample > 0 ? sample * 1000 / std::max<qint64>(clock.elapsed(), 1) : 0;
  for (const qint64 offset : offsets) {
    if (isCancelled()) return Event::failed(JobFailure::Kind::stoppedInCheck);
    readProbes(offset, block);
    done += block;
    if (timer.due()) send(Event::progress(JobPhase::verify, done, readTotal));
  }
  // The weak spot once more: a bad spot that lasts fails twice.
  if (!dense.empty() && aliased.empty()) {
    // Written in full and flushed before the first is read back, as in the main pass.
    for (const qint64 offset : dense) {
      if (!writeProbes(offset, block)) lost(offset);
    }
    ::fdatasync(device.get());
    for (const qint64 offset : dense) {
      if (isCancelled()) return Event::failed(JobFailure::Kind::stoppedInCheck);
      readProbes(offset, block);
      done += block;
      if (timer.due()) send(Event::progress(JobPhase::verify, done, readTotal));
    }
  }

  // Between the last sound probe and the first lost one: where the loss
  // begins, to a block, with probes written and read one at a time.
  const auto probeHolds = [&](qint64 offset) {
    // Reuses the shared buffer, so it may run only once the passes above are done with it.
    if (!writeProbes(offset, block)) return false;
    ::fdatasync(device.get());
    if (::pread(device.get(), buffer.data(), static_cast<size_t>(block), offset) != block) return false;
    return probeOffsetOf(QByteArray(buffer.data(), block), disk.id, nonce) == offset;
  };
  // Searching for a boundary makes sense only where blocks are lost; on a stick that wraps, the
  // distances below tell the capacity.
  if (aliased.empty() && firstLoss) {
    const auto first = std::lower_bound(offsets.begin(), offsets.end(), *firstLoss);
    // With no probe before the loss, a block before the start stands in as sound. A loss at 0 is
    // then one block away, and the loop doesn't run.
    qint64 sound = first == offsets.begin() ? -block : *std::prev(first);
    qint64 lossAt = *firstLoss;
    // `sound` stays below `lossAt`, and the gap halves until it is one block. From 0 and 32768
    // with blocks of 4096, the middle is 16384; if that holds, 24576 is next. A gap of 2 GiB takes
    // 19 rounds. A stop keeps the boundary found so far.
    while (lossAt - sound > block && !isCancelled()) {
      const qint64 middle = sound + alignDown((lossAt - sound) / 2, block);
      if (probeHolds(middle)) sound = middle;
      else lossAt = middle;
    }
    firstLoss = lossAt;
  }

  StickVerdict verdict;
  if (!aliased.empty()) {
    // Writes that wrap land a whole capacity away from where they were
    // aimed: every distance seen is a multiple of it.
    qint64 capacity = 0;
    // Starting from 0, the first distance is taken as it is. Distances of 16 GiB and 24 GiB then
    // give 8 GiB.
    for (const auto& [offset, source] : aliased) capacity = std::gcd(capacity, std::abs(source - offset));
    verdict = {StickVerdict::Kind::fake, capacity, 0};
  } else if (firstLoss) {
    verdict = {StickVerdict::Kind::failing, 0, *firstLoss};
  } else if (writeSpeed > 0 && writeSpeed < slowSpeed) {
    verdict.kind = StickVerdict::Kind::slow;
  }
  verdict.writeSpeed = writeSpeed;
  verdict.readSpeed = readSpeed;
  log(QStringLiteral("%1 probes of %2 bytes over %3 bytes, %4 bytes written between them and their reading: %5 read back as "
                     "others, first loss at %6; capacity %7; %8 bytes/s written, %9 bytes/s read")
          .arg(probes)
          .arg(block)
          .arg(disk.size)
          .arg(band)
          .arg(aliased.size())
          .arg(firstLoss ? QString::number(*firstLoss) : QStringLiteral("none"))
          .arg(verdict.realCapacity)
          .arg(writeSpeed)
          .arg(readSpeed));
  device.close();
  return ended(verdict, disk);
}

JobEvent StickTester::ended(StickVerdict verdict, const UsbDisk& disk) {
  verdict.claimedSize = disk.size;
  // A sound stick is left as Restore leaves one: probes everywhere and no
  // partition table is no state to hand back. A fake or failing one is
  // left alone: one volume over what it claims would lose what is put on it.
  if (verdict.kind == StickVerdict::Kind::passed || verdict.kind == StickVerdict::Kind::slow) {
    // If the restore fails, that failure is the job's end and the verdict isn't sent with it.
    if (const auto failure = StickRestorer::restore(disk, stepStop()))
      return JobEvent::failed(failureOnStick(disk, *failure));
  }
  if (verdict.kind == StickVerdict::Kind::passed) return JobEvent::finished(verdict);
  // A slow stick has been restored like a sound one, yet still ends as a stickTest failure; the
  // verdict that goes along tells it from a fake or failing one.
  return JobEvent::failed(failureOnStick(disk, JobFailure::of(JobFailure::Kind::stickTest)), verdict);
}

// Returns an empty verdict on a stop, so the caller has to ask isCancelled() before using it.
// `block` must divide the 1 MiB chunk.
StickVerdict StickTester::testEveryBlock(int device, const UsbDisk& disk, qint64 block, const QByteArray& nonce,
                                         const Send& send) {
  using Event = JobEvent;
  constexpr qint64 chunk = 1024 * 1024;
  // A tail shorter than a block isn't tested.
  const qint64 end = alignDown(disk.size, block);
  AlignedBuffer buffer(chunk);
  ProgressTimer timer;
  QElapsedTimer clock;

  // Written whole first, then read whole: no block is read before the rest
  // of the stick was written after it, so no cache answers for it.
  std::vector<bool> bad(static_cast<size_t>((end + chunk - 1) / chunk), false);
  send(Event::progress(JobPhase::write, 0, end));
  clock.start();
  for (qint64 offset = 0; offset < end; offset += chunk) {
    if (isCancelled()) return {};
    const qint64 length = std::min(chunk, end - offset);
    for (qint64 at = 0; at < length; at += block) {
      const QByteArray bytes = probeBlock(offset + at, disk.id, nonce, block);
      std::memcpy(buffer.data() + at, bytes.constData(), static_cast<size_t>(block));
    }
    // One refused or short write marks its whole chunk, as it isn't known which blocks got
    // through.
    if (::pwrite(device, buffer.data(), static_cast<size_t>(length), offset) != length) bad[static_cast<size_t>(offset / chunk)] = true;
    if (timer.due()) send(Event::progress(JobPhase::write, offset + length, end));
  }
  ::fdatasync(device);
  const qint64 writeSpeed = end * 1000 / std::max<qint64>(clock.elapsed(), 1);

  std::vector<std::pair<qint64, qint64>> aliased;
  qint64 lostBytes = 0;
  std::optional<qint64> firstLoss;
  int regions = 0;
  bool inRegion = false;
  send(Event::progress(JobPhase::verify, 0, end));
  clock.restart();
  for (qint64 offset = 0; offset < end; offset += chunk) {
    if (isCancelled()) return {};
    const qint64 length = std::min(chunk, end - offset);
    const bool read = ::pread(device, buffer.data(), static_cast<size_t>(length), offset) == length;
    for (qint64 at = 0; at < length; at += block) {
      std::optional<qint64> found;
      // Blocks of a chunk whose write or read failed aren't looked at and count as lost.
      if (read && !bad[static_cast<size_t>(offset / chunk)])
        found = probeOffsetOf(QByteArray(buffer.data() + at, block), disk.id, nonce);
      // An absent probe compares unequal to any offset, so lost and misplaced blocks both fail
      // here.
      const bool holds = found == offset + at;
      // The cap bounds the memory: a large fake could otherwise add an entry for nearly each
      // block. The verdict needs to know only whether there are some; the logged count stops at
      // 4096.
      if (found && !holds && aliased.size() < 4096) aliased.emplace_back(offset + at, *found);
      if (!holds) {
        lostBytes += block;
        if (!firstLoss) firstLoss = offset + at;
        // Counts the step from a holding block to one that doesn't: good, bad, bad, good, bad
        // makes two stretches. `inRegion` carries over from chunk to chunk, so a stretch across
        // their boundary counts once.
        if (!inRegion) ++regions;
      }
      inRegion = !holds;
    }
    if (timer.due()) send(Event::progress(JobPhase::verify, offset + length, end));
  }
  const qint64 readSpeed = end * 1000 / std::max<qint64>(clock.elapsed(), 1);

  StickVerdict verdict;
  verdict.writeSpeed = writeSpeed;
  verdict.readSpeed = readSpeed;
  if (!aliased.empty()) {
    // Every block written went somewhere: what it really holds is the
    // blocks that read back as themselves, the last lap of its wrapping.
    verdict.kind = StickVerdict::Kind::fake;
    // A stick sold as 64 GiB that wraps at 8 GiB keeps the last 8 GiB written; the other 56 GiB
    // read back as others and are in lostBytes, which leaves 8 GiB.
    verdict.realCapacity = end - lostBytes;
  } else if (firstLoss) {
    verdict.kind = StickVerdict::Kind::failing;
    verdict.failingAt = *firstLoss;
    // Counts the holding blocks wherever they lie, those beyond the first loss included.
    verdict.usable = end - lostBytes;
    verdict.badRegions = regions;
  } else if (writeSpeed < slowSpeed) {
    verdict.kind = StickVerdict::Kind::slow;
  }
  log(QStringLiteral("every block of %1 bytes over %2 bytes: %3 read back as others, %4 bytes lost in %5 stretches from %6; "
                     "%7 bytes/s written, %8 bytes/s read")
          .arg(block)
          .arg(end)
          .arg(aliased.size())
          .arg(lostBytes)
          .arg(regions)
          .arg(firstLoss ? QString::number(*firstLoss) : QStringLiteral("none"))
          .arg(writeSpeed)
          .arg(readSpeed));
  return verdict;
}

}  // namespace quorvel
