// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over what an image file's own bytes steer: the partition
// layout read from a disk image's first megabytes, and a checksum file read
// beside it (both come from downloads).
#include "core/checksums/ChecksumList.h"
#include "core/images/DiskLayout.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)quorvel::DiskLayout::read(bytes);
  const quorvel::ChecksumList list = quorvel::ChecksumList::parse(bytes, QStringLiteral("image.iso"));
  (void)list.entryFor(QStringLiteral("image.iso"));
  (void)list.contradicts(QStringLiteral("image.iso"));
  // A paste is read only as far as its first 4096 characters.
  (void)quorvel::PastedDigest::parse(QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 16384))));
  return 0;
}
