// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/disks/UsbDisk.h"

#include "core/words/ByteCount.h"

namespace quorvel {

// Builds a one-line label from name and formatted size, adding volume names as "  (BOOT, DATA)"
// when there are some.
QString UsbDisk::title() const {
  QString text = name + QStringLiteral(" \u2014 ") + formatBytes(size);
  if (!volumes.isEmpty()) text += QStringLiteral("  (") + volumes.join(QStringLiteral(", ")) + u')';
  return text;
}

}  // namespace quorvel
