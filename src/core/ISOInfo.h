// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel {

enum class ISOKind {
  hybrid,   // carries a USB boot record (0x55 0xAA at bytes 510–511), not Windows
  windows,  // a Windows installer
  plain,    // neither
};

// How the image's UEFI loader stands with Secure Boot. `signed` and
// `unsigned` are C++ keywords, hence the trailing underscores.
enum class SecureBoot {
  signed_,    // the x86-64 loader carries a Microsoft certificate name
  unsigned_,  // the x86-64 loader carries none
  armOnly,    // only a 64-bit ARM loader
  noUEFI,     // only an ISOLINUX loader
  unknown,    // none of these, or not readable as ISO 9660
};

// "hybrid", "windows", "plain"; "signed", "unsigned", "armOnly", "noUEFI", "unknown".
QString toText(ISOKind kind);
QString toText(SecureBoot secureBoot);

// The verdict on one image.
struct ISOInfo {
  QUrl url{};
  qint64 size = 0;
  ISOKind kind = ISOKind::plain;
  SecureBoot secureBoot = SecureBoot::unknown;

  friend bool operator==(const ISOInfo&, const ISOInfo&) = default;

  // Inspects the image file at `url`: its first 512 bytes, whether the
  // attached image holds a Windows marker file, and its loaders. Absent when
  // the file can't be read at all. Blocks (runs the disk image tool twice).
  static std::optional<ISOInfo> inspect(const QUrl& url);

  // The Secure Boot verdict from the image's ISO 9660 tree.
  static SecureBoot secureBootCheck(const QUrl& url);

private:
  static bool isWindows(const QUrl& url);
};

}  // namespace quorvel
