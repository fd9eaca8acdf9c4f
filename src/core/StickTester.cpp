// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/StickTester.h"

#include "core/AlignedBuffer.h"
#include "core/ByteCount.h"
#include "core/FileDescriptor.h"
#include "core/Localization.h"
#include "core/Log.h"
#include "core/RawWriter.h"
#include "core/TargetCheck.h"
#include "platform/RawDevice.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <numeric>

#include <unistd.h>

namespace quorvel {

namespace {

// Tells a stick that holds less than it claims from one that loses data, by writing marked blocks
// across it and reading them back. probeOffsets picks the places, probeBlock builds a block that
// names its own offset, and probeOffsetOf turns a block read back into that offset or rejects it.
// run writes the whole set before it verifies it, then puts blocks that came back as others ahead
// of lost ones when it settles the verdict.
constexpr char magic[] = "QUORVEL STICK TEST";
constexpr qint64 headerSize = 64;

qint64 alignDown(qint64 value, qint64 block) { return value / block * block; }

}  // namespace

std::vector<qint64> probeOffsets(qint64 size, qint64 block) {
  std::vector<qint64> offsets;
  // The start of the last whole block: 10000 bytes in blocks of 4096 give 8192 - 4096 = 4096. A
  // size below one block goes negative and yields no offsets.
  const qint64 last = alignDown(size, block) - block;
  if (last < 0) return offsets;
  offsets.push_back(0);
  offsets.push_back(last);
  // Counterfeit sticks wrap at a power of two, or close below one.
  for (qint64 power = qint64{1} << 20; power <= last; power <<= 1) {
    offsets.push_back(power - block);
    offsets.push_back(power);
  }
  constexpr int spread = 64;
  // Evenly spaced probes cover the gaps between the powers of two. Some may repeat earlier
  // offsets, hence the sort and unique; run's search also needs ascending order.
  for (int step = 1; step < spread; ++step) offsets.push_back(alignDown(last / spread * step, block));
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  return offsets;
}

QByteArray probeBlock(qint64 offset, const QString& disk, const QByteArray& nonce, qint64 block) {
  QByteArray bytes(block, '\0');
  QByteArray header = QByteArray(magic) + '\0' + QByteArray::number(offset) + '\0' + disk.toUtf8() + '\0';
  // With a 16-byte nonce the text is cut to 48 bytes. Magic, offset and their NULs take at most
  // 39, so only a long disk ID loses its end, and the nonce stays where probeOffsetOf looks for
  // it.
  header = header.leftJustified(headerSize - nonce.size(), '\0', true) + nonce;
  bytes.replace(0, header.size(), header);
  // The rest from the header: a block copied to another place, or half
  // written, doesn't pass for this one.
  QByteArray stream = QCryptographicHash::hash(header, QCryptographicHash::Sha256);
  for (qint64 at = headerSize; at < block; at += stream.size()) {
    bytes.replace(at, std::min<qint64>(stream.size(), block - at), stream.left(block - at));
    stream = QCryptographicHash::hash(stream, QCryptographicHash::Sha256);
  }
  return bytes;
}

std::optional<qint64> probeOffsetOf(const QByteArray& read, const QString& disk, const QByteArray& nonce) {
  if (!read.startsWith(QByteArray(magic) + '\0') || !read.mid(headerSize - nonce.size(), nonce.size()).startsWith(nonce))
    return std::nullopt;
  bool number = false;
  const qint64 offset = read.mid(sizeof magic).split('\0').value(0).toLongLong(&number);
  // The offset in the header is only a claim until the block rebuilt from it matches byte for
  // byte. An intact block that landed elsewhere still passes, with the offset it was written for,
  // which is how run sees wrapping.
  if (!number || probeBlock(offset, disk, nonce, read.size()) != read) return std::nullopt;
  return offset;
}

QString verdictText(const StickVerdict& verdict, qint64 claimedSize) {
  switch (verdict.kind) {
    case StickVerdict::Kind::fake:
      return fill(L("This stick is fake: it holds only about %@ of the %@ it claims. Don't use it for anything."),
                  {formatBytes(verdict.realCapacity), formatBytes(claimedSize)});
    case StickVerdict::Kind::failing:
      return fill(L("This stick loses data at around %@. It's failing."), {formatBytes(verdict.failingAt)});
    case StickVerdict::Kind::passed: break;
  }
  return L("The stick passed this test. Try writing again; if it fails again, try another USB port or cable.");
}

// Overwrites the probed blocks and doesn't restore them, so what they held is lost.
WriterEvent StickTester::run(const QUrl&, const UsbDisk& disk, const Send& send) {
  using Event = WriterEvent;
  if (const auto refusal = checkTarget(disk)) return Event::failed(*refusal);
  RawWriter::OpenedStick opened = RawWriter::openStick(disk, [this] { return isCancelled(); });
  if (const auto* end = std::get_if<WriterEvent>(&opened)) return *end;
  FileDescriptor& device = *std::get<std::unique_ptr<FileDescriptor>>(opened);
  const qint64 block = std::max(blockSize, platform::logicalBlockSize(device.get()));

  QByteArray nonce(16, Qt::Uninitialized);
  // New for each run, so probes left by an earlier test aren't taken for this one's. fillRange
  // counts 32-bit values, not bytes: 16 / 4 = 4.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), nonce.size() / 4);
  const std::vector<qint64> offsets = probeOffsets(disk.size, block);
  const auto total = static_cast<qint64>(offsets.size());
  AlignedBuffer buffer(block);
  const auto writeProbe = [&](qint64 offset) {
    const QByteArray bytes = probeBlock(offset, disk.id, nonce, block);
    std::memcpy(buffer.data(), bytes.constData(), static_cast<size_t>(block));
    return ::pwrite(device.get(), buffer.data(), static_cast<size_t>(block), offset) == block;
  };
  // The probe the block at `offset` reads back as; absent when it is none
  // (old data, zeros, a torn block) or can't be read.
  const auto readProbe = [&](qint64 offset) -> std::optional<qint64> {
    if (::pread(device.get(), buffer.data(), static_cast<size_t>(block), offset) != block) return std::nullopt;
    return probeOffsetOf(QByteArray(buffer.data(), block), disk.id, nonce);
  };
  std::optional<qint64> firstLoss;
  const auto lost = [&firstLoss](qint64 offset) { firstLoss = std::min(firstLoss.value_or(offset), offset); };

  send(Event::progress(WritePhase::write, 0, total));
  // All probes are written before the first is read: on a stick that wraps, one read back at once
  // would look right, as the later write that replaces it hasn't happened yet.
  for (qint64 index = 0; index < total; ++index) {
    if (isCancelled()) return Event::failed(stoppedIncompleteMessage());
    const qint64 offset = offsets[static_cast<size_t>(index)];
    if (!writeProbe(offset)) lost(offset);
    send(Event::progress(WritePhase::write, index + 1, total));
  }
  ::fdatasync(device.get());

  // offset → the probe it reads back as, when that is another one.
  std::vector<std::pair<qint64, qint64>> aliased;
  send(Event::progress(WritePhase::verify, 0, total));
  for (qint64 index = 0; index < total; ++index) {
    if (isCancelled()) return Event::failed(stoppedInCheckMessage());
    const qint64 offset = offsets[static_cast<size_t>(index)];
    const auto found = readProbe(offset);
    if (!found) lost(offset);
    else if (*found != offset) aliased.emplace_back(offset, *found);
    send(Event::progress(WritePhase::verify, index + 1, total));
  }

  // Between the last sound probe and the first lost one: where the loss
  // begins, to a block, with probes written and read one at a time.
  const auto probeHolds = [&](qint64 offset) {
    if (!writeProbe(offset)) return false;
    ::fdatasync(device.get());
    return readProbe(offset) == offset;
  };
  if (aliased.empty() && firstLoss) {
    const auto first = std::lower_bound(offsets.begin(), offsets.end(), *firstLoss);
    // If the probe at 0 is lost, no sound one precedes it; -block then makes the gap exactly one
    // block, and the loop doesn't run.
    qint64 sound = first == offsets.begin() ? -block : *std::prev(first);
    qint64 lossAt = *firstLoss;
    // sound holds and lossAt is lost, and each turn halves the gap: from 0 and 16384 with blocks
    // of 4096, the next probe is at 8192. Cancelling stops the narrowing and leaves lossAt as it
    // is.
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
    // gcd(0, x) is x, so the first distance seeds the result. If 32 GiB are claimed and writes
    // wrap at 8 GiB, the probe for 16 GiB is read back at 0 and at 8 GiB: distances of 16 and 8
    // GiB, so a capacity of 8 GiB.
    for (const auto& [offset, source] : aliased) capacity = std::gcd(capacity, std::abs(source - offset));
    verdict = {StickVerdict::Kind::fake, capacity, 0};
  } else if (firstLoss) {
    verdict = {StickVerdict::Kind::failing, 0, *firstLoss};
  }
  log(QStringLiteral("%1 probes of %2 bytes over %3 bytes: %4 read back as others, first loss at %5; capacity %6")
          .arg(total)
          .arg(block)
          .arg(disk.size)
          .arg(aliased.size())
          .arg(firstLoss ? QString::number(*firstLoss) : QStringLiteral("none"))
          .arg(verdict.realCapacity));
  device.close();
  if (verdict.kind == StickVerdict::Kind::passed) return Event::finished();
  return Event::failed(failureOnStick(disk, verdictText(verdict, disk.size)));
}

}  // namespace quorvel
