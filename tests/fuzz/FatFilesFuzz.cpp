// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over FatFiles. Input: one byte n, n bytes of path inside
// the volume, then the volume's non-zero 512-byte sectors, each a 4-byte
// little-endian sector number and the sector; the rest of the volume is
// zeros, up to the highest sector given (at most 64 MiB). A FAT32 volume
// keeps its root folder past its FATs, a quarter of a MiB in at the least,
// so only this form reaches it in a small input. Volumes of up to 4 MiB are
// also read from memory, and both readers must give the same answers.
#include "core/images/FatFiles.h"

#include <QIODevice>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

constexpr qint64 sector = 512;
constexpr qint64 mostSectors = 64 * 1024 * 1024 / sector;
constexpr qint64 mostInMemory = 4 * 1024 * 1024;

// The sectors given over zeros, as a device a partition is read from.
class SparseVolume : public QIODevice {
public:
  SparseVolume(std::map<qint64, const char*> sectors, qint64 size) : sectors(std::move(sectors)), total(size) {}

  bool isSequential() const override { return false; }
  qint64 size() const override { return total; }

  QByteArray whole() const {
    QByteArray bytes(total, '\0');
    for (const auto& [number, data] : sectors) std::memcpy(bytes.data() + number * sector, data, sector);
    return bytes;
  }

protected:
  qint64 readData(char* into, qint64 most) override {
    const qint64 at = pos();
    const qint64 count = std::max<qint64>(0, std::min(most, total - at));
    std::memset(into, 0, static_cast<size_t>(count));
    for (auto found = sectors.lower_bound(at / sector); found != sectors.end() && found->first * sector < at + count;
         ++found) {
      const qint64 from = std::max(at, found->first * sector);
      const qint64 to = std::min(at + count, (found->first + 1) * sector);
      std::memcpy(into + (from - at), found->second + (from - found->first * sector), static_cast<size_t>(to - from));
    }
    return count;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  std::map<qint64, const char*> sectors;
  qint64 total;
};

struct Answers {
  std::optional<QByteArray> file;
  bool exists = false;
  std::optional<QStringList> folder;

  friend bool operator==(const Answers&, const Answers&) = default;
};

Answers ask(const quorvel::FatFiles& reader, const QString& path) {
  Answers answers{reader.file(path), reader.exists(path), reader.folder(path)};
  if (answers.file && answers.file->size() >= quorvel::FatFiles::fileLimit) std::abort();
  if (answers.folder && answers.folder->size() > quorvel::FatFiles::folderLimit / 32) std::abort();
  // Content comes only with an entry; exists() never reads it.
  if ((answers.file || answers.folder) && !path.split(u'/', Qt::SkipEmptyParts).isEmpty() && !answers.exists)
    std::abort();
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pathLength = std::min<std::size_t>(data[0], size - 1);
  const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(pathLength));
  std::map<qint64, const char*> sectors;
  qint64 last = -1;
  for (std::size_t at = 1 + pathLength; at + 4 + sector <= size; at += 4 + sector) {
    const qint64 number = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<qint64>(data[at + 3]) << 24;
    if (number >= mostSectors) continue;
    sectors[number] = reinterpret_cast<const char*>(data + at + 4);
    last = std::max(last, number);
  }
  const qint64 volumeSize = (last + 1) * sector;
  auto device = std::make_shared<SparseVolume>(std::move(sectors), volumeSize);
  if (!device->open(QIODevice::ReadOnly)) std::abort();
  const std::optional<QByteArray> whole = volumeSize <= mostInMemory ? std::optional(device->whole()) : std::nullopt;

  const auto onDevice = quorvel::FatFiles::open(device, 0, volumeSize);
  const auto inMemory = whole ? quorvel::FatFiles::open(*whole) : std::nullopt;
  if (whole && onDevice.has_value() != inMemory.has_value()) std::abort();
  if (!onDevice) return 0;
  for (const QString& asked : {path, QStringLiteral("EFI/BOOT/BOOTX64.EFI"), QStringLiteral("efi/boot/bootaa64.efi"),
                               QString()}) {
    const Answers answers = ask(*onDevice, asked);
    if (inMemory && !(ask(*inMemory, asked) == answers)) std::abort();
  }
  return 0;
}
