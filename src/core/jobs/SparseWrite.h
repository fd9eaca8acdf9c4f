// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/BlockMap.h"
#include "core/checksums/RunningDigest.h"
#include "core/images/ByteRanges.h"

#include <QByteArrayView>
#include <QCryptographicHash>

#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace quorvel {

// Which of an image's bytes reach the stick: all of them, those a block map
// lists, or those its file systems use. What is left out stays on the stick
// as it was, so the check reads back only what was written.
class SparseWrite {
public:
  // Everything.
  SparseWrite() = default;
  // The map's ranges, checked against its digests as they pass; what it
  // leaves out must read as zeros. Each ext file system's bitmaps and inode
  // tables are written too (and each partition's first 4 MiB, where they are
  // learned from). The image's first and last MiB are always written: what
  // an old layout left there (an ISO's volume descriptors, a file system's
  // superblock) would otherwise outlive the image.
  static SparseWrite byMap(BlockMap map);
  // `used`, from the file systems' own allocation, of an image of `size` bytes.
  static SparseWrite byUse(ByteRanges used, qint64 size);

  bool isSparse() const { return mode != Mode::whole; }
  bool isByMap() const { return mode == Mode::map; }

  // Where the content leaves its map: a range whose bytes differ from its
  // digest, bytes the map leaves out that aren't zeros, a size other than
  // the map's.
  struct Misfit {
    enum class Kind { digest, notZeros, size };
    Kind kind = Kind::digest;
    qint64 offset = 0;

    friend bool operator==(const Misfit&, const Misfit&) = default;
  };

  // Sees the content's next bytes, at `offset` (a multiple of `sector`), in
  // order: the stretches of them to write, rounded out to whole sectors.
  std::variant<ByteRanges, Misfit> see(qint64 offset, QByteArrayView bytes, qint64 sector);
  // The content ended at `size`.
  std::optional<Misfit> end(qint64 size);

private:
  enum class Mode { whole, map, use };
  struct Capture {
    ByteRange partition;
    QByteArray start;
  };

  void learn(qint64 offset, QByteArrayView bytes);
  std::optional<Misfit> check(qint64 offset, QByteArrayView bytes);

  Mode mode = Mode::whole;
  BlockMap map;
  ByteRanges mapped;  // the map's ranges in bytes
  ByteRanges forced;  // learned from the content
  ByteRanges used;
  std::vector<Capture> captures;
  std::size_t range = 0;  // the map's range being hashed
  // SHA-256 through OpenSSL (the CPU's SHA extensions); SHA-1 for old maps.
  std::shared_ptr<RunningDigest> sha256;
  std::shared_ptr<QCryptographicHash> sha1;
};

// What was chosen of an image to write, before any of it was seen: found
// once for all the sticks it goes to (a block map is looked for, and its
// signature checked, once), each of them then given its own fresh SparseWrite.
struct SparsePick {
  enum class Kind { whole, byMap, byUse };
  Kind kind = Kind::whole;
  BlockMap map;      // byMap
  ByteRanges used;   // byUse
  qint64 size = 0;   // byUse: the image's

  SparseWrite make() const;

  friend bool operator==(const SparsePick&, const SparsePick&) = default;
};

// The pick made by the first writer of an image that needs it; the others take it.
struct SparseOnce {
  std::once_flag once;
  SparsePick pick;
};

}  // namespace quorvel
