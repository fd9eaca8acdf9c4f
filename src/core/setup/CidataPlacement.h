// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <variant>

namespace quorvel {

// Bytes to write at `offset` on the stick.
struct StickWrite {
  qint64 offset = 0;
  QByteArray bytes;

  friend bool operator==(const StickWrite&, const StickWrite&) = default;
};

// Where the seed's volume goes on a stick written with a disk image, and
// the partition table's changes that name it: at the stick's end, so that a
// first start that grows its root partition still can, up to it.
struct CidataPlacement {
  qint64 volumeOffset = 0;
  QList<StickWrite> tableWrites;  // MBR: its first sector; GPT: both headers and entry arrays, the backup moved to the stick's end

  friend bool operator==(const CidataPlacement&, const CidataPlacement&) = default;
};

enum class CidataPlacementProblem {
  noTable,      // the image has no MBR or GPT to add the volume to
  noFreeEntry,  // every entry of its table is taken
  noRoom,       // the stick has no room after the image for the volume
};

// The placement of a `volumeSize`-byte volume on a `stickSize`-byte stick
// that holds the `imageSize`-byte disk image whose first bytes are `head`
// (its MBR, and its GPT's header and entries where it has one: 34 sectors).
std::variant<CidataPlacement, CidataPlacementProblem> placeCidata(QByteArrayView head, qint64 imageSize, qint64 stickSize,
                                                                  qint64 volumeSize);

}  // namespace quorvel
