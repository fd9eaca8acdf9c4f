// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace quorvel {

// A stretch of an image or a stick, in bytes.
struct ByteRange {
  qint64 offset = 0;
  qint64 length = 0;
  qint64 end() const { return offset + length; }

  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// Stretches in order, none touching another.
using ByteRanges = std::vector<ByteRange>;

// Adds `range`, joined with any it touches; cheap when ranges come in order.
inline void addRange(ByteRanges& ranges, ByteRange range) {
  if (range.length <= 0) return;
  if (ranges.empty() || ranges.back().end() < range.offset) {
    ranges.push_back(range);
    return;
  }
  if (ranges.back().offset <= range.offset) {
    ranges.back().length = std::max(ranges.back().end(), range.end()) - ranges.back().offset;
    return;
  }
  ranges.push_back(range);
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  ByteRanges joined;
  for (const ByteRange& each : ranges) {
    if (!joined.empty() && each.offset <= joined.back().end()) {
      joined.back().length = std::max(joined.back().end(), each.end()) - joined.back().offset;
    } else {
      joined.push_back(each);
    }
  }
  ranges = std::move(joined);
}

// The parts of `ranges` inside [offset, offset + length), in order.
inline ByteRanges rangesWithin(const ByteRanges& ranges, qint64 offset, qint64 length) {
  ByteRanges inside;
  auto it = std::upper_bound(ranges.begin(), ranges.end(), offset,
                             [](qint64 at, const ByteRange& range) { return at < range.end(); });
  for (; it != ranges.end() && it->offset < offset + length; ++it) {
    const qint64 start = std::max(it->offset, offset);
    const qint64 end = std::min(it->end(), offset + length);
    if (end > start) inside.push_back({start, end - start});
  }
  return inside;
}

}  // namespace quorvel
