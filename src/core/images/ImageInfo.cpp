// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ImageFormats.h"
#include "core/images/ImageInfo.h"
#include "core/downloads/Arrival.h"

#include "core/images/AttachedImage.h"
#include "core/images/BootChain.h"
#include "core/images/FatFiles.h"
#include "core/images/PartitionTable.h"
#include "core/images/ISO9660.h"
#include "platform/Locations.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>
#include <tuple>

#include <array>

namespace quorvel {

namespace {

constexpr std::array windowsMarkers{"sources/install.wim", "sources/install.esd",
                                    "SOURCES/INSTALL.WIM", "sources/boot.wim"};

// Enough for the partition tables and the first FAT partition's root folder
// on the usual layouts (a Raspberry Pi's starts at 4 MiB).
constexpr qint64 headSize = 16 * 1024 * 1024;

}  // namespace

// There is no `default`, so a compiler that checks switches can point out a kind added without a
// name. The empty string is for values outside the enum.
QString toText(ImageKind kind) {
  switch (kind) {
    case ImageKind::hybrid: return QStringLiteral("hybrid");
    case ImageKind::windows: return QStringLiteral("windows");
    case ImageKind::plain: return QStringLiteral("plain");
    case ImageKind::disk: return QStringLiteral("disk");
  }
  return {};
}

QString toText(SecureBoot secureBoot) {
  switch (secureBoot) {
    case SecureBoot::signed_: return QStringLiteral("signed");
    case SecureBoot::unsigned_: return QStringLiteral("unsigned");
    case SecureBoot::armOnly: return QStringLiteral("armOnly");
    case SecureBoot::noUEFI: return QStringLiteral("noUEFI");
    case SecureBoot::uefi32Only: return QStringLiteral("uefi32Only");
    case SecureBoot::nextStageUnsigned: return QStringLiteral("nextStageUnsigned");
    case SecureBoot::unknown: return QStringLiteral("unknown");
  }
  return {};
}

namespace {

// The x86-64 loader's chain, as Secure Boot firmware and a shim take it.
SecureBoot chainVerdict(const QByteArray& loader, const FolderFile& beside) {
  switch (readBootChain(loader, beside).verdict) {
    case ChainVerdict::signedChain: return SecureBoot::signed_;
    case ChainVerdict::nextStageUnsigned:
    case ChainVerdict::nextStageMissing: return SecureBoot::nextStageUnsigned;
    case ChainVerdict::firstStageUnsigned:
    case ChainVerdict::notLoader: break;
  }
  return SecureBoot::unsigned_;
}

// The loaders a FAT volume (an El Torito UEFI image, an EFI partition) holds
// where firmware looks; the x86-64 one's verdict where there is one.
std::optional<SecureBoot> fatLoaders(const FatFiles& volume, Starts& starts) {
  starts.uefi32 = starts.uefi32 || volume.exists(QStringLiteral("EFI/BOOT/BOOTIA32.EFI"));
  starts.arm64 = starts.arm64 || volume.exists(QStringLiteral("EFI/BOOT/BOOTAA64.EFI"));
  const auto loader = volume.file(QStringLiteral("EFI/BOOT/BOOTX64.EFI"));
  if (!loader) return std::nullopt;
  starts.uefi64 = true;
  return chainVerdict(*loader, [&volume](const QString& name) { return volume.file(QStringLiteral("EFI/BOOT/") + name); });
}

// A compressed content as a device of its whole `size`, decompressed only as
// far as reads reach, and no further than `compressedLookLimit`: what lies
// past that reads as failed, and says the look stopped short. The share
// decompressed is told as it goes.
class LookDevice : public QIODevice {
public:
  LookDevice(ImageStream& stream, QByteArray head, qint64 size, ImageInfo::Looking looking)
      : stream(stream), bytes(std::move(head)), whole(size), looking(std::move(looking)) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  qint64 size() const override { return whole; }
  bool isSequential() const override { return false; }
  bool stoppedShort() const { return stoppedShort_; }

protected:
  qint64 readData(char* data, qint64 count) override {
    const qint64 at = pos();
    if (!reach(at + count) && at >= bytes.size()) return -1;
    const qint64 given = std::min(count, bytes.size() - at);
    std::memcpy(data, bytes.constData() + at, static_cast<std::size_t>(given));
    return given;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  // Decompresses in steps up to `end`; false where it can't get there.
  bool reach(qint64 end) {
    constexpr qint64 step = 4 * 1024 * 1024;
    while (bytes.size() < end && !ended) {
      if (bytes.size() >= ImageInfo::compressedLookLimit) {
        stoppedShort_ = true;
        return false;
      }
      const qint64 filled = bytes.size();
      bytes.resize(std::min(filled + step, ImageInfo::compressedLookLimit));
      const qint64 got = readFully(stream, bytes.data() + filled, bytes.size() - filled);
      bytes.truncate(filled + std::max<qint64>(got, 0));
      ended = got < step;
      if (looking) looking(static_cast<int>(bytes.size() * 100 / ImageInfo::compressedLookLimit));
    }
    return bytes.size() >= end;
  }

  ImageStream& stream;
  QByteArray bytes;
  const qint64 whole;
  const ImageInfo::Looking looking;
  bool ended = false;
  bool stoppedShort_ = false;
};

// A disk image's loaders, in its partitions' FAT volumes where firmware
// looks: the x86-64 one judged as in an ISO. Where there is none, the
// verdict stays unknown: no warning is given on a guess.
void diskLoaders(ImageInfo& info, QByteArrayView head, const std::shared_ptr<QIODevice>& device, qint64 imageSize) {
  const auto partitions = partitionsOf(head, imageSize);
  if (!partitions) return;
  Starts starts;
  starts.bios = info.layout.legacyBoot;
  std::optional<SecureBoot> verdict;
  // Firmware starts the first x86-64 loader it finds: the partitions after
  // it aren't read (compressed, each would be decompressed as far as it lies).
  for (const ByteRange& partition : *partitions) {
    const auto volume = FatFiles::open(device, partition.offset, partition.length);
    if (!volume) continue;
    verdict = fatLoaders(*volume, starts);
    if (verdict) break;
  }
  if (!starts.uefi64 && !starts.uefi32 && !starts.arm64) return;
  info.starts = starts;
  if (verdict) info.secureBoot = *verdict;
  else if (starts.arm64) info.secureBoot = SecureBoot::armOnly;
  else if (starts.uefi32 && !starts.bios) info.secureBoot = SecureBoot::uefi32Only;
}

}  // namespace

std::optional<ImageInfo> ImageInfo::inspect(const QUrl& url, const Looking& looking, const std::function<void()>& wholeFirst) {
  const QString path = url.toLocalFile();
  // A file still downloading: opening it waits for its first bytes, and it
  // is as big as its server said.
  const auto arrival = path.isEmpty() ? nullptr : Arrival::of(path);
  OpenedImage opened = openImage(path);
  // A download that ended before its first bytes: its reason is the image's problem.
  if (const auto* failure = std::get_if<ImageFailure>(&opened); arrival && failure && failure->kind == ImageFailure::Kind::notDownloaded) {
    ImageInfo info;
    info.url = url;
    info.problem = *failure;
    return info;
  }
  const QFileInfo attributes(arrival ? arrival->currentPath() : path);
  if (path.isEmpty() || !attributes.exists()) return std::nullopt;
  const qint64 size = arrival && arrival->state().total ? *arrival->state().total : attributes.size();
  if (size <= 0) return std::nullopt;

  ImageInfo info;
  info.url = url;
  info.size = size;
  if (const auto* failure = std::get_if<ImageFailure>(&opened)) {
    if (failure->kind == ImageFailure::Kind::cantOpen || failure->kind == ImageFailure::Kind::readFailed)
      return std::nullopt;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) info.compression = compressionOf(file.read(8));
    info.problem = *failure;
    return info;
  }
  ImageStream& stream = *std::get<std::unique_ptr<ImageStream>>(opened);
  info.compression = stream.compression();
  if (info.compression != Compression::none) info.contentSize = stream.size();
  auto head = readHead(stream, headSize);
  if (const auto* failure = std::get_if<ImageFailure>(&head)) {
    if (failure->kind == ImageFailure::Kind::readFailed) return std::nullopt;
    info.problem = *failure;
    return info;
  }
  const QByteArray& content = std::get<QByteArray>(head);
  if (content.isEmpty()) return std::nullopt;
  // A tar inside a compressed file is an archive still; a compressed file inside one is no image.
  if (const auto refused = info.compression != Compression::none ? unwritableDecoded(content) : unwritableContent(content)) {
    info.problem = *refused;
    return info;
  }
  info.layout = DiskLayout::read(content);
  if (!info.layout.iso9660 && (info.compression != Compression::none || info.layout.table != DiskLayout::Table::none)) {
    info.kind = ImageKind::disk;
    // Its FAT partitions' loaders: read from the file, or from the first
    // megabytes of the content decompressed, where what lies past them reads as missing.
    std::shared_ptr<QIODevice> device;
    qint64 imageSize = size;
    std::shared_ptr<LookDevice> look;
    if (info.compression == Compression::none && !arrival) {
      device = std::make_shared<QFile>(path);
      if (!device->open(QIODevice::ReadOnly)) return info;
    } else {
      imageSize = info.contentSize.value_or(qint64(1) << 50);
      look = std::make_shared<LookDevice>(stream, content, imageSize, looking);
      device = look;
    }
    diskLoaders(info, content, device, imageSize);
    info.bootJudgedByWrite = look && look->stoppedShort() && !info.starts;
    return info;
  }
  const bool hasBootRecord = content.size() >= 512 && static_cast<unsigned char>(content[510]) == 0x55 &&
                             static_cast<unsigned char>(content[511]) == 0xAA;
  info.kind = hasBootRecord ? ImageKind::hybrid : ImageKind::plain;
  // An ISO without a USB boot record may be a Windows installer, which only
  // the whole ISO attached tells: it is downloaded first, then looked at as
  // any file.
  if (arrival && info.compression == Compression::none && !hasBootRecord) {
    if (wholeFirst) wholeFirst();
    if (arrival->waitBeyond(std::numeric_limits<qint64>::max()) == Arrival::Wait::broken) {
      info.problem = ImageFailure{.kind = ImageFailure::Kind::notDownloaded, .download = arrival->state().failure};
      return info;
    }
    const QString whole = arrival->currentPath();
    info.url = QUrl::fromLocalFile(whole);
    return inspect(info.url, looking);
  }
  // A compressed ISO is written as it is: its loaders are looked for in its
  // first megabytes decompressed, where its directory usually puts them. So
  // is one still downloading.
  else if (info.compression != Compression::none || arrival) {
    const auto look = std::make_shared<LookDevice>(stream, content, info.contentSize.value_or(qint64(1) << 50), looking);
    const ISO9660 reader = ISO9660::open(look);
    std::tie(info.secureBoot, info.starts) = bootCheck(reader);
    info.live = findLiveSystem(reader);
    // Its loaders, or what would show there are none, lay past the look.
    info.bootJudgedByWrite = look->stoppedShort() && (info.secureBoot == SecureBoot::unknown || info.secureBoot == SecureBoot::noUEFI ||
                                                      info.secureBoot == SecureBoot::uefi32Only);
    return info;
  }
  if (isWindows(url, info.windows)) {
    info.kind = ImageKind::windows;
    info.secureBoot = SecureBoot::signed_;
    return info;
  }
  if (const auto reader = ISO9660::open(path)) {
    std::tie(info.secureBoot, info.starts) = bootCheck(*reader);
    info.live = findLiveSystem(*reader);
  }
  return info;
}

bool ImageInfo::isWindows(const QUrl& url, std::optional<WindowsSetup>& setup) {
  const AttachedImage image(QStringLiteral("quorvel-iso-"), url.toLocalFile());
  if (!image.isAttached()) return false;
  bool windows = false;
  for (const char* marker : windowsMarkers) {
    if (QFileInfo::exists(image.mountPoint() + u'/' + QLatin1String(marker))) windows = true;
  }
  // Which Windows Setup installs decides which of its questions can be answered.
  const QString wimlib = platform::locations().splitter;
  const QString bootWim = image.mountPoint() + QStringLiteral("/sources/boot.wim");
  // `setup` is left as it was unless all three hold. `bootWim` lies under the mount point, so it
  // has to be read while `image` is in scope.
  if (windows && QFileInfo(wimlib).isExecutable() && QFileInfo::exists(bootWim)) setup = readWindowsSetup(wimlib, bootWim);
  return windows;
}


std::pair<SecureBoot, std::optional<Starts>> ImageInfo::bootCheckOn(std::shared_ptr<QIODevice> device, qint64 size) {
  const ISO9660 reader = ISO9660::open(device);
  if (reader.volumeId()) return bootCheck(reader);
  ImageInfo info;
  if (!device->seek(0)) return {SecureBoot::unknown, std::nullopt};
  const QByteArray head = device->read(partitionTableReach);
  info.layout = DiskLayout::read(head);
  diskLoaders(info, head, device, size);
  return {info.secureBoot, info.starts};
}

std::pair<SecureBoot, std::optional<Starts>> ImageInfo::bootCheck(const ISO9660& reader) {
  if (!reader.volumeId()) return {SecureBoot::unknown, std::nullopt};
  Starts starts;
  // The loaders in the ISO's files, or only inside the El Torito UEFI image
  // (grub-mkrescue's, some distributions'), a FAT volume of its own.
  std::optional<SecureBoot> verdict;
  if (const auto loader = reader.file(QStringLiteral("efi/boot/bootx64.efi"))) {
    starts.uefi64 = true;
    verdict = chainVerdict(*loader, [&reader](const QString& name) { return reader.file(QStringLiteral("efi/boot/") + name); });
  }
  starts.uefi32 = reader.file(QStringLiteral("efi/boot/bootia32.efi")).has_value();
  starts.arm64 = reader.file(QStringLiteral("efi/boot/bootaa64.efi")).has_value();
  if (const auto efiImage = reader.efiBootImage()) {
    if (const auto volume = FatFiles::open(*efiImage)) {
      const auto inImage = fatLoaders(*volume, starts);
      if (!verdict) verdict = inImage;
    }
  }
  starts.bios = reader.biosBootEntry() || reader.file(QStringLiteral("isolinux/isolinux.bin")) ||
                reader.file(QStringLiteral("syslinux/isolinux.bin"));
  if (verdict) return {*verdict, starts};
  if (starts.arm64) return {SecureBoot::armOnly, starts};
  if (starts.bios) return {SecureBoot::noUEFI, starts};
  if (starts.uefi32) return {SecureBoot::uefi32Only, starts};
  return {SecureBoot::unknown, starts};
}

}  // namespace quorvel
