// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/SparseWrite.h"

#include "core/images/ExtUse.h"
#include "core/images/PartitionTable.h"

#include <cstring>

namespace quorvel {

namespace {

// Compared in pieces of up to 64 KiB: 100 KiB goes as 64 and then 36. An empty stretch counts as
// zeros.
bool allZeros(const char* bytes, qint64 count) {
  static const char zeros[64 * 1024] = {};
  for (qint64 at = 0; at < count; at += sizeof zeros) {
    const auto length = static_cast<size_t>(std::min<qint64>(sizeof zeros, count - at));
    if (std::memcmp(bytes + at, zeros, length) != 0) return false;
  }
  return true;
}

// Byte by byte, as it runs only once allZeros has said no, to place the misfit.
qint64 firstNonZero(const char* bytes, qint64 count) {
  for (qint64 at = 0; at < count; ++at) {
    if (bytes[at] != 0) return at;
  }
  return count;
}

// The image's first and last MiB.
void addEnds(ByteRanges& ranges, qint64 size) {
  constexpr qint64 mebibyte = 1024 * 1024;
  // An image under 2 MiB gives overlapping ends (1.5 MiB: 0-1 and 0.5-1.5), and one under 1 MiB
  // gives the whole image twice.
  addRange(ranges, {0, std::min(mebibyte, size)});
  addRange(ranges, {std::max<qint64>(0, size - mebibyte), std::min(mebibyte, size)});
}

}  // namespace

SparseWrite SparseWrite::byMap(BlockMap map) {
  SparseWrite sparse;
  sparse.mode = Mode::map;
  for (const BlockMap::Range& range : map.ranges) {
    // Block numbers are inclusive and the last block may be cut short: with blocks of 4096 and an
    // image of 10000 bytes, range 2-2 becomes 8192 to 10000, a length of 1808.
    const qint64 start = range.first * map.blockSize;
    const qint64 end = std::min((range.last + 1) * map.blockSize, map.imageSize);
    // Appended one for one, not through addRange: `check` uses the same index for `mapped` and
    // `map.ranges`, so neighbours must stay apart to keep their own digests.
    sparse.mapped.push_back({start, end - start});
  }
  addEnds(sparse.forced, map.imageSize);
  // Moved last, as the lines above still read it.
  sparse.map = std::move(map);
  return sparse;
}

SparseWrite SparseWrite::byUse(ByteRanges used, qint64 size) {
  SparseWrite sparse;
  sparse.mode = Mode::use;
  sparse.used = std::move(used);
  addEnds(sparse.used, size);
  return sparse;
}

void SparseWrite::learn(qint64 offset, QByteArrayView bytes) {
  if (offset == 0) {
    std::optional<ByteRanges> partitions = partitionsOf(bytes.first(std::min<qint64>(bytes.size(), partitionTableReach)), map.imageSize);
    // An empty list makes the whole image one partition, to be tried as a file system; an absent
    // one leaves nothing to capture.
    if (partitions && partitions->empty()) partitions = ByteRanges{{0, map.imageSize}};
    for (const ByteRange& partition : partitions.value_or(ByteRanges{})) {
      addRange(forced, {partition.offset, std::min(partition.length, extMetadataReach)});
      captures.push_back({partition, {}});
    }
  }
  for (auto capture = captures.begin(); capture != captures.end();) {
    const qint64 wanted = std::min(capture->partition.length, extMetadataReach);
    // The first byte still missing. With a reach of 4 MiB, a partition at 1 MiB and blocks of 4
    // MiB, the first block gives 3 MiB and the second the last 1 MiB.
    const qint64 from = capture->partition.offset + capture->start.size();
    if (from >= offset && from < offset + bytes.size()) {
      const qint64 count = std::min(wanted - capture->start.size(), offset + bytes.size() - from);
      capture->start.append(bytes.sliced(from - offset, count));
    }
    // Kept while its start is incomplete and later blocks can still add to it; otherwise it is
    // judged now and dropped.
    if (capture->start.size() < wanted && capture->partition.offset + wanted > offset + bytes.size()) {
      ++capture;
      continue;
    }
    if (isExt(capture->start)) {
      const std::optional<ByteRanges> metadata = extMetadata(capture->start);
      // Where the metadata can't be told, the whole partition is written. Otherwise its offsets,
      // counted from the partition's start, are moved to the image's and clipped at the
      // partition's end.
      if (!metadata) addRange(forced, capture->partition);
      for (const ByteRange& each : metadata.value_or(ByteRanges{}))
        addRange(forced, {capture->partition.offset + each.offset, std::min(each.length, capture->partition.length - each.offset)});
    }
    capture = captures.erase(capture);
  }
}

// Blocks must come in order without gaps: `range` and the running digest carry over from call to
// call, so a range may span many blocks.
std::optional<SparseWrite::Misfit> SparseWrite::check(qint64 offset, QByteArrayView bytes) {
  const qint64 end = offset + bytes.size();
  if (end > map.imageSize) return Misfit{Misfit::Kind::size, map.imageSize};
  qint64 at = offset;
  while (at < end) {
    // Before the next range (or after the last): zeros only.
    const qint64 next = range < mapped.size() ? std::min(mapped[range].offset, end) : end;
    if (next > at) {
      if (!allZeros(bytes.data() + (at - offset), next - at))
        return Misfit{Misfit::Kind::notZeros, at + firstNonZero(bytes.data() + (at - offset), next - at)};
      at = next;
      continue;
    }
    const ByteRange& current = mapped[range];
    const qint64 stop = std::min(current.end(), end);
    const QByteArray& expected = map.ranges[range].digest;
    const QByteArrayView part = bytes.sliced(at - offset, stop - at);
    if (!expected.isEmpty() && map.algorithm == QCryptographicHash::Sha256) {
      if (!sha256) sha256 = std::make_shared<RunningDigest>(DigestAlgorithm::sha256);
      sha256->add(part.data(), part.size());
    } else if (!expected.isEmpty()) {
      if (!sha1) sha1 = std::make_shared<QCryptographicHash>(map.algorithm);
      sha1->addData(part);
    }
    at = stop;
    if (stop == current.end()) {
      // A range without a digest has neither hash running, so `expected` is compared with itself
      // and passes.
      const QByteArray found = sha256 ? sha256->finish() : sha1 ? sha1->result() : expected;
      // A digest can't tell which byte differs, so the misfit names the range's start.
      if (found != expected) return Misfit{Misfit::Kind::digest, current.offset};
      sha256.reset();
      sha1.reset();
      ++range;
    }
  }
  return std::nullopt;
}

std::variant<ByteRanges, SparseWrite::Misfit> SparseWrite::see(qint64 offset, QByteArrayView bytes, qint64 sector) {
  const qint64 count = bytes.size();
  if (mode == Mode::whole) return ByteRanges{{offset, count}};
  ByteRanges wanted;
  if (mode == Mode::use) {
    wanted = rangesWithin(used, offset, count);
  } else {
    // Learned before the ranges are picked, so metadata found in this block is written from this
    // block on; any in the captured start was already forced.
    learn(offset, bytes);
    if (const std::optional<Misfit> misfit = check(offset, bytes)) return *misfit;
    wanted = rangesWithin(mapped, offset, count);
    for (const ByteRange& each : rangesWithin(forced, offset, count)) addRange(wanted, each);
  }
  // Uncached writes come in whole sectors: rounded out, never past the block.
  ByteRanges parts;
  // The end is rounded up too: 1000 bytes with sectors of 512 give a limit of 1024 past `offset`.
  // A range from 600 to 700 becomes 512 to 1024.
  const qint64 limit = offset + (count + sector - 1) / sector * sector;
  for (const ByteRange& each : wanted) {
    const qint64 start = each.offset / sector * sector;
    const qint64 stop = std::min(limit, (each.end() + sector - 1) / sector * sector);
    addRange(parts, {start, stop - start});
  }
  return parts;
}

std::optional<SparseWrite::Misfit> SparseWrite::end(qint64 size) {
  // `check` catches content longer than the map's image; content that stops short shows only here.
  if (mode == Mode::map && size != map.imageSize) return Misfit{Misfit::Kind::size, size};
  return std::nullopt;
}

// The pick is left unchanged and copied from, so each stick's SparseWrite starts with its own
// range index and digests.
SparseWrite SparsePick::make() const {
  switch (kind) {
    case Kind::whole: break;
    case Kind::byMap: return SparseWrite::byMap(map);
    case Kind::byUse: return SparseWrite::byUse(used, size);
  }
  return {};
}

}  // namespace quorvel
