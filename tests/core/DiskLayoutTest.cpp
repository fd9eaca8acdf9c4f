// SPDX-License-Identifier: GPL-3.0-or-later
// The layout read from the first megabytes of images built by sfdisk,
// mkfs.fat and xorriso.
#include "core/images/DiskLayout.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

QByteArray head(const QString& name, qint64 count = 16 * 1024 * 1024) {
  QFile file(QStringLiteral(QUORVEL_TEST_IMAGES "/") + name);
  return file.open(QIODevice::ReadOnly) ? file.read(count) : QByteArray();
}

using Table = DiskLayout::Table;

}  // namespace

TEST(DiskLayout, ReadsTablesAndWhatTheImageStarts) {
  QByteArray hybridGpt = head("disk-gpt.img");
  // gdisk's hybrid MBR: the EFI partition listed in the MBR beside the 0xEE entry.
  hybridGpt[446 + 16 + 4] = char(0xEF);
  hybridGpt[446 + 16 + 8] = char(0x00);
  hybridGpt[446 + 16 + 9] = char(0x08);
  hybridGpt[446 + 16 + 13] = char(0x80);

  const struct {
    const char* name;
    QByteArray head;
    DiskLayout layout;
  } cases[] = {
      {"GPT with an EFI system partition", head("disk-gpt.img"), {.table = Table::gpt, .efiPartition = true}},
      {"hybrid GPT", hybridGpt, {.table = Table::hybrid, .efiPartition = true}},
      {"Raspberry Pi", head("raspberry-pi.img"), {.table = Table::mbr, .raspberryPi = true}},
      {"older PCs", head("legacy-bios.img"), {.table = Table::mbr, .legacyBoot = true}},
      {"hybrid ISO", head("hybrid-shim.iso"), {.table = Table::mbr, .iso9660 = true, .legacyBoot = true}},
      {"plain ISO", head("plain-grub.iso"), {.iso9660 = true}},
      // Cut before the Pi's root folder: the partition is there, its firmware can't be seen.
      {"Raspberry Pi's first 4 MiB", head("raspberry-pi.img", 4 * 1024 * 1024), {.table = Table::mbr}},
      {"nothing", QByteArray(4096, '\0'), {}},
      {"text", QByteArray(600, 'x'), {}},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(DiskLayout::read(testCase.head), testCase.layout) << testCase.name;
  }
}

TEST(DiskLayout, TablesPointingAnywhereStayInsideTheHead) {
  QByteArray gpt = head("disk-gpt.img", 64 * 1024);
  // Entries far past the head, an absurd count and a huge entry size; sector
  // numbers no 64-bit offset holds (found by fuzzing: they overflowed), for
  // the entries and for the system partition's start.
  for (const auto& [offset, value] : {std::pair{512 + 72, char(0x7F)}, std::pair{512 + 83, char(0x7F)},
                                      std::pair{512 + 87, char(0x7F)}, std::pair{512 + 79, char(0xFF)},
                                      std::pair{1024 + 39, char(0xFF)}}) {
    SCOPED_TRACE(offset);
    QByteArray broken = gpt;
    broken[offset] = value;
    EXPECT_EQ(DiskLayout::read(broken).table, Table::gpt);
  }
  QByteArray farStart = gpt;
  farStart[1024 + 39] = char(0xFF);
  EXPECT_TRUE(DiskLayout::read(farStart).efiPartition);
  QByteArray fat = head("raspberry-pi.img");
  fat[8192 * 512 + 44] = char(0xFF);  // the root folder's cluster, far away
  fat[8192 * 512 + 47] = char(0x7F);
  EXPECT_FALSE(DiskLayout::read(fat).raspberryPi);
}
