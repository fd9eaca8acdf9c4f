#pragma once

#include "core/UsbDisk.h"

#include <QString>

#include <optional>

namespace quorvel {

// Copies an image byte for byte onto a stick's raw device.
class Writer {
public:
  // Asks the disk tool about `disk` once more, just before writing. Absent
  // when it may be written; otherwise the message for the user. Blocks.
  static std::optional<QString> checkDisk(const UsbDisk& disk);
};

}  // namespace quorvel
