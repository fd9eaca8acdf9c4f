// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ISOInfo.h"

#include "core/AttachedImage.h"
#include "core/ISO9660.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace quorvel {

namespace {

// Looked up relative to the mount point. The upper-case spelling is listed for mounts where names
// are case-sensitive.
constexpr std::array windowsMarkers{"sources/install.wim", "sources/install.esd",
                                    "SOURCES/INSTALL.WIM", "sources/boot.wim"};
constexpr std::array certificateNames{"Microsoft Corporation UEFI CA", "Microsoft UEFI CA 2023",
                                      "Microsoft Windows Production PCA"};

}  // namespace

QString toText(ISOKind kind) {
  switch (kind) {
    case ISOKind::hybrid: return QStringLiteral("hybrid");
    case ISOKind::windows: return QStringLiteral("windows");
    case ISOKind::plain: return QStringLiteral("plain");
  }
  return {};
}

QString toText(SecureBoot secureBoot) {
  switch (secureBoot) {
    case SecureBoot::signed_: return QStringLiteral("signed");
    case SecureBoot::unsigned_: return QStringLiteral("unsigned");
    case SecureBoot::armOnly: return QStringLiteral("armOnly");
    case SecureBoot::noUEFI: return QStringLiteral("noUEFI");
    case SecureBoot::unknown: return QStringLiteral("unknown");
  }
  return {};
}

std::optional<ISOInfo> ISOInfo::inspect(const QUrl& url) {
  const QString path = url.toLocalFile();
  const QFileInfo attributes(path);
  if (path.isEmpty() || !attributes.exists()) return std::nullopt;
  const qint64 size = attributes.size();
  if (size <= 0) return std::nullopt;

  QFile image(path);
  if (!image.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
  const QByteArray bootBlock = image.read(512);
  // The casts matter: where char is signed, the byte 0xAA reads as -86 and would never equal 170.
  // An image shorter than 512 bytes has no boot record and stays plain unless it proves to be
  // Windows.
  const bool hasBootRecord = bootBlock.size() == 512 && static_cast<unsigned char>(bootBlock[510]) == 0x55 &&
                             static_cast<unsigned char>(bootBlock[511]) == 0xAA;
  const ISOKind provisional = hasBootRecord ? ISOKind::hybrid : ISOKind::plain;

  // A Windows marker outranks the boot record, so an image with both is windows, not hybrid. Its
  // loaders are not looked at; signed_ is set outright.
  if (isWindows(url)) return ISOInfo{url, size, ISOKind::windows, SecureBoot::signed_};
  return ISOInfo{url, size, provisional, secureBootCheck(url)};
}

bool ISOInfo::isWindows(const QUrl& url) {
  const AttachedImage image(QStringLiteral("quorvel-iso-"), url.toLocalFile());
  // An image that can't be attached counts as not Windows, so inspect falls back on the kind read
  // from the boot block.
  if (!image.isAttached()) return false;
  for (const char* marker : windowsMarkers) {
    if (QFileInfo::exists(image.mountPoint() + u'/' + QLatin1String(marker))) return true;
  }
  return false;
}

// The x86-64 loader is asked for first and settles the verdict alone: an image with both
// bootx64.efi and bootaa64.efi comes out signed_ or unsigned_, never armOnly. The ISOLINUX paths
// count only when neither EFI loader is found.
SecureBoot ISOInfo::secureBootCheck(const QUrl& url) {
  auto reader = ISO9660::open(url.toLocalFile());
  if (!reader) return SecureBoot::unknown;
  if (const auto loader = reader->file(QStringLiteral("efi/boot/bootx64.efi"))) {
    for (const char* name : certificateNames) {
      // One of the names anywhere in the loader's bytes is enough.
      if (loader->contains(name)) return SecureBoot::signed_;
    }
    return SecureBoot::unsigned_;
  }
  if (reader->file(QStringLiteral("efi/boot/bootaa64.efi"))) return SecureBoot::armOnly;
  if (reader->file(QStringLiteral("isolinux/isolinux.bin"))) return SecureBoot::noUEFI;
  if (reader->file(QStringLiteral("syslinux/isolinux.bin"))) return SecureBoot::noUEFI;
  return SecureBoot::unknown;
}

}  // namespace quorvel
