// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/SignatureCheck.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

// The blocks of an image that hold data, as a publisher's block map
// (IMAGE.bmap, the bmap-tools format) lists them: what lies between them
// was never written when the image was made, so reads as zeros.
struct BlockMap {
  struct Range {
    qint64 first = 0;  // blocks, both ends included
    qint64 last = 0;
    QByteArray digest;  // the range's bytes' digest; empty where the map gives none

    friend bool operator==(const Range&, const Range&) = default;
  };
  qint64 imageSize = 0;
  qint64 blockSize = 4096;
  QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256;
  std::vector<Range> ranges;  // in order, not overlapping

  friend bool operator==(const BlockMap&, const BlockMap&) = default;
};

// Why a map beside an image isn't used (the image is then written whole).
enum class BlockMapProblem {
  unreadable,   // not the format's XML, or its figures disagree
  unsupported,  // a version or digest this reader doesn't know
  changed,      // its digest of itself doesn't match: damaged or edited
  badSignature, // its signature says it isn't what was signed
  otherImage,   // made for an image of another size
};

// "unreadable", "unsupported" and so on: the log's words.
QString toText(BlockMapProblem problem);

std::variant<BlockMap, BlockMapProblem> parseBlockMap(QByteArrayView xml);

struct FoundBlockMap {
  QString path;
  std::variant<BlockMap, BlockMapProblem> map = BlockMapProblem::unreadable;
  // Unchecked where it has no signature.
  SignatureVerdict signature;

  friend bool operator==(const FoundBlockMap&, const FoundBlockMap&) = default;
};

// The map beside the image, where publishers put it: IMAGE.bmap, then the
// name less one suffix after another (disk.img.xz: disk.img.xz.bmap,
// disk.img.bmap, disk.bmap). Its signature: clearsigned, or a detached
// .asc, .sig or .gpg beside it. Blocks while gpgv runs.
std::optional<FoundBlockMap> findBlockMap(const QString& imagePath);

}  // namespace quorvel
