// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

namespace quorvel {

// What the first megabytes of a disk image say about how it starts a computer.
struct DiskLayout {
  enum class Table { none, mbr, gpt, hybrid };  // hybrid: a GPT and an MBR with partitions of its own

  Table table = Table::none;
  bool iso9660 = false;       // an ISO 9660 volume descriptor at 32 KiB
  bool efiPartition = false;  // an EFI system partition: starts on UEFI PCs
  bool legacyBoot = false;    // boot code in the MBR: starts on older PCs
  bool raspberryPi = false;   // a FAT partition holding a Raspberry Pi's firmware

  friend bool operator==(const DiskLayout&, const DiskLayout&) = default;

  // Reads `head`, the content's first bytes (16 MiB is plenty for the
  // partition tables and, on the usual layouts, the first FAT's root folder).
  static DiskLayout read(QByteArrayView head);
};

// "none", "mbr", "gpt", "hybrid".
const char* toText(DiskLayout::Table table);

}  // namespace quorvel
