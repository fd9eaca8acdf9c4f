// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over what an image file's own bytes steer: the partition
// layout and table read from a disk image's first megabytes, an ext file
// system's group descriptors, a FAT file system's folders and chains,
// bzip2's block structure, and a checksum file or a block map read beside
// it (all come from downloads).
#include "core/checksums/BlockMap.h"
#include "core/checksums/ChecksumList.h"
#include "core/images/Bzip2Blocks.h"
#include "core/images/DiskLayout.h"
#include "core/images/ExtUse.h"
#include "core/images/FatUse.h"
#include "core/images/PartitionTable.h"

#include <QBuffer>

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)quorvel::DiskLayout::read(bytes);
  (void)quorvel::partitionsOf(bytes, 1LL << 40);
  (void)quorvel::extMetadata(bytes);
  QBuffer fat;
  fat.setData(bytes.toByteArray());
  if (fat.open(QIODevice::ReadOnly)) (void)quorvel::fatUse(fat, 0, bytes.size());
  (void)quorvel::parseBlockMap(bytes);
  (void)quorvel::findBzip2Blocks(bytes);
  const quorvel::ChecksumList list = quorvel::ChecksumList::parse(bytes, QStringLiteral("image.iso"));
  (void)list.entryFor(QStringLiteral("image.iso"));
  (void)list.contradicts(QStringLiteral("image.iso"));
  // A paste is read only as far as its first 4096 characters.
  (void)quorvel::PastedDigest::parse(QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 16384))));
  return 0;
}
