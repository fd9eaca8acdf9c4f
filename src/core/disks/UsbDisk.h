// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// One external physical whole disk that may be written.
struct UsbDisk {
  QString id{};         // "disk" + digits, as the disk tool names it
  QString name{};       // shown to the user
  qint64 size = 0;      // bytes
  QStringList volumes{};  // volume names, in the order found
  QString bus{};        // bus protocol, empty when not reported

  // 300 GB (decimal) and more: hidden unless the user asks for big drives.
  bool isBig() const { return size > 299'999'999'999; }

  friend bool operator==(const UsbDisk&, const UsbDisk&) = default;
};

}  // namespace quorvel
