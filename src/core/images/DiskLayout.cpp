// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/DiskLayout.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace quorvel {

namespace {

// Judges from an image's leading bytes which partition table it carries and what could boot from
// it. `DiskLayout::read` looks for the ISO 9660 mark, then the MBR, then a GPT header, and gathers
// the starts of possible FAT partitions from both tables. Only then does it search each one's root
// folder for Raspberry Pi firmware. Fields are read through `Bytes`, where a field past the end of
// the data reads as 0, so a partition beyond the bytes given simply isn't recognised.
constexpr qint64 sector = 512;
// C12A7328-F81F-11D2-BA4B-00A0C93EC93B as GPT stores it.
constexpr std::array<uint8_t, 16> efiSystemType{0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
                                                0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};
// EBD0A0A2-B9E5-4433-87C0-68B6B72699C7: basic data, where GPT images keep FAT.
constexpr std::array<uint8_t, 16> basicDataType{0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                                0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};

// Little-endian fields of `head`, 0 where they lie past its end.
struct Bytes {
  QByteArrayView data;
  uint64_t at(qint64 offset, int width) const {
    if (offset < 0 || offset + width > data.size()) return 0;
    uint64_t value = 0;
    // Goes from the highest byte down, so the bytes 55 AA at offset 510 read as 0xAA55.
    for (int index = width - 1; index >= 0; --index) value = value << 8 | static_cast<uint8_t>(data[offset + index]);
    return value;
  }
  bool has(qint64 offset, qint64 count) const { return offset >= 0 && offset + count <= data.size(); }
  bool equals(qint64 offset, const std::array<uint8_t, 16>& bytes) const {
    if (!has(offset, 16)) return false;
    for (int index = 0; index < 16; ++index) {
      if (static_cast<uint8_t>(data[offset + index]) != bytes[index]) return false;
    }
    return true;
  }
};

// Where sector `lba` starts, absent where a field claims more than a 64-bit
// offset holds (a hostile table's sector numbers are anything).
std::optional<qint64> sectorOffset(uint64_t lba, qint64 blockSize) {
  // Dividing the limit keeps the check itself from overflowing: with 512-byte sectors the largest
  // `lba` let through is 2^54 - 1.
  if (lba > static_cast<uint64_t>(std::numeric_limits<qint64>::max() / blockSize)) return std::nullopt;
  return static_cast<qint64>(lba) * blockSize;
}

// A FAT partition's root folder, where a Raspberry Pi's firmware lives.
bool holdsPiFirmware(const Bytes& head, qint64 start) {
  const Bytes boot{head.data};
  const qint64 bytesPerSector = static_cast<qint64>(boot.at(start + 11, 2));
  const qint64 sectorsPerCluster = static_cast<qint64>(boot.at(start + 13, 1));
  const qint64 reserved = static_cast<qint64>(boot.at(start + 14, 2));
  const qint64 fats = static_cast<qint64>(boot.at(start + 16, 1));
  const qint64 rootEntries = static_cast<qint64>(boot.at(start + 17, 2));
  const qint64 fatSize16 = static_cast<qint64>(boot.at(start + 22, 2));
  // A boot sector outside `head` reads as zeros and is turned away here by its missing signature.
  if (boot.at(start + 510, 2) != 0xAA55 || bytesPerSector < 512 || bytesPerSector > 4096 || sectorsPerCluster == 0 ||
      fats == 0)
    return false;
  qint64 root = 0;
  qint64 length = 0;
  // FAT12 and FAT16 keep a root folder of fixed size right after the FATs. With 4 reserved sectors
  // and 2 FATs of 256 sectors, it starts 516 sectors, or 264192 bytes, into the partition. FAT32
  // leaves this size field 0 and keeps its root folder in clusters.
  if (fatSize16 != 0) {
    root = start + (reserved + fats * fatSize16) * bytesPerSector;
    length = rootEntries * 32;
  } else {
    const qint64 fatSize32 = static_cast<qint64>(boot.at(start + 36, 4));
    const qint64 rootCluster = static_cast<qint64>(boot.at(start + 44, 4));
    if (rootCluster < 2) return false;
    // Clusters are numbered from 2, so cluster 2 is the first after the FATs. Only the root
    // folder's first cluster is searched; its chain isn't followed.
    root = start + (reserved + fats * fatSize32 + (rootCluster - 2) * sectorsPerCluster) * bytesPerSector;
    length = sectorsPerCluster * bytesPerSector;
  }
  for (qint64 entry = root; entry + 32 <= root + length && head.has(entry, 32); entry += 32) {
    // Names are stored as 8 + 3 characters padded with spaces and without the dot, so START4.ELF
    // is "START4  ELF". A first byte of 0 means no entries follow.
    const QByteArrayView name = head.data.sliced(entry, 11);
    if (name[0] == '\0') break;
    if (name == "START4  ELF" || name == "START   ELF" || name == "BOOTCODEBIN") return true;
  }
  return false;
}

bool isFatType(uint64_t type) { return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0B || type == 0x0C || type == 0x0E; }

}  // namespace

const char* toText(DiskLayout::Table table) {
  switch (table) {
    case DiskLayout::Table::none: return "none";
    case DiskLayout::Table::mbr: return "mbr";
    case DiskLayout::Table::gpt: return "gpt";
    case DiskLayout::Table::hybrid: return "hybrid";
  }
  return "";
}

DiskLayout DiskLayout::read(QByteArrayView data) {
  const Bytes head{data};
  DiskLayout layout;
  // Volume descriptors start at sector 16 of 2048 bytes, and the mark follows a type byte: 16 *
  // 2048 + 1 = 32769.
  layout.iso9660 = head.has(32769, 5) && data.sliced(32769, 5) == "CD001";
  std::vector<qint64> fatStarts;

  bool mbrPartitions = false;
  bool protective = false;
  if (head.at(510, 2) == 0xAA55) {
    // A FAT boot sector without a partition table ends in the same signature, so each slot's
    // status byte must also be a valid one. One bad slot discards the whole table, boot code
    // included.
    bool sane = true;
    for (int slot = 0; slot < 4; ++slot) {
      const qint64 entry = 446 + slot * 16;
      const uint64_t status = head.at(entry, 1);
      if (status != 0x00 && status != 0x80) sane = false;
    }
    for (int slot = 0; sane && slot < 4; ++slot) {
      const qint64 entry = 446 + slot * 16;
      const uint64_t type = head.at(entry + 4, 1);
      const uint64_t first = head.at(entry + 8, 4);
      if (type == 0 || head.at(entry + 12, 4) == 0) continue;
      // The protective entry only covers a GPT disk, so it doesn't count as an MBR partition;
      // otherwise every such GPT disk would be called hybrid.
      if (type == 0xEE) {
        protective = true;
        continue;
      }
      mbrPartitions = true;
      if (type == 0xEF) layout.efiPartition = true;
      if (isFatType(type)) fatStarts.push_back(static_cast<qint64>(first) * sector);
    }
    // Boot code: anything before the disk signature that isn't zeros.
    for (qint64 offset = 0; offset < 440 && sane; ++offset) {
      // `sane` is true only after the signature at 510 was read, so these offsets lie within
      // `data`.
      if (data[offset] != '\0') {
        layout.legacyBoot = true;
        break;
      }
    }
  }

  // The GPT header at LBA 1, for 512- or 4096-byte sectors.
  bool gpt = false;
  for (const qint64 blockSize : {qint64(512), qint64(4096)}) {
    if (!head.has(blockSize, 92) || data.sliced(blockSize, 8) != "EFI PART") continue;
    gpt = true;
    const std::optional<qint64> entries = sectorOffset(head.at(blockSize + 72, 8), blockSize);
    // The header's count can be any 32-bit number; the cap bounds the loop.
    const qint64 count = std::min<qint64>(static_cast<qint64>(head.at(blockSize + 80, 4)), 256);
    const qint64 entrySize = static_cast<qint64>(head.at(blockSize + 84, 4));
    // Leaves with `gpt` already true, so an image with an unusable entry array is still reported
    // as GPT, just without partitions from it.
    if (entrySize < 128 || !entries || *entries > head.data.size()) break;
    for (qint64 index = 0; index < count; ++index) {
      // With entries at sector 2, 512-byte sectors and 128-byte entries, index 1 lies at 1024 +
      // 128 = 1152. Entries past the end of `data` match neither type and are skipped.
      const qint64 entry = *entries + index * entrySize;
      const bool system = head.equals(entry, efiSystemType);
      if (!system && !head.equals(entry, basicDataType)) continue;
      layout.efiPartition = layout.efiPartition || system;
      if (const auto start = sectorOffset(head.at(entry + 32, 8), blockSize)) fatStarts.push_back(*start);
    }
    break;
  }

  // A protective entry without a GPT header still counts as an MBR, while real MBR partitions
  // beside a GPT header make the table hybrid.
  if (gpt) layout.table = mbrPartitions ? Table::hybrid : Table::gpt;
  else if (mbrPartitions || protective) layout.table = Table::mbr;
  for (const qint64 start : fatStarts) {
    if (holdsPiFirmware(head, start)) layout.raspberryPi = true;
  }
  return layout;
}

}  // namespace quorvel
