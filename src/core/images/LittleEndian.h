// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

namespace quorvel {

// The little-endian field of `width` bytes at `offset` in `data`, 0 where it
// lies past the end: partition tables and file systems' headers are read
// from whatever bytes there are, and a hostile one's fields are anything.
inline quint64 littleEndian(QByteArrayView data, qint64 offset, int width) {
  if (offset < 0 || offset + width > data.size()) return 0;
  quint64 value = 0;
  for (int index = width - 1; index >= 0; --index) value = value << 8 | static_cast<quint8>(data[offset + index]);
  return value;
}

}  // namespace quorvel
