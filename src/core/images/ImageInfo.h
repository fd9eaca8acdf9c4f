// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/BootVerdict.h"
#include "core/images/DiskLayout.h"
#include "core/images/ImageStream.h"
#include "core/images/LiveSystem.h"
#include "core/images/WimInfo.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace quorvel {

enum class ImageKind {
  hybrid,   // carries a USB boot record (0x55 0xAA at bytes 510–511), not Windows
  windows,  // a Windows installer
  plain,    // neither
  disk,     // a disk image: a partition table and no ISO 9660 volume
};


// "hybrid", "windows", "plain", "disk"; "signed", "unsigned", "armOnly", "noUEFI", "uefi32Only", "nextStageUnsigned", "unknown".
QString toText(ImageKind kind);
QString toText(SecureBoot secureBoot);

// The verdict on one image.
struct ImageInfo {
  QUrl url{};
  qint64 size = 0;
  ImageKind kind = ImageKind::plain;
  SecureBoot secureBoot = SecureBoot::unknown;
  Compression compression = Compression::none;
  // A compressed image's content size, where its container records it.
  std::optional<qint64> contentSize;
  DiskLayout layout;
  // Why it can't be written (a damaged archive, a zip of several images).
  std::optional<ImageFailure> problem;
  // A Windows installer's Setup, as its boot.wim says (where the splitter can read it).
  std::optional<WindowsSetup> windows;
  // A live Linux image that can keep files between starts, and how.
  std::optional<LiveSystem> live;
  // What starts it, where the ISO could be read that far.
  std::optional<Starts> starts;
  // Compressed, its loaders weren't in the part decompressed to look: the
  // write judges them on the stick, before it says it is done.
  bool bootJudgedByWrite = false;

  friend bool operator==(const ImageInfo&, const ImageInfo&) = default;

  // The bytes the stick gets; absent where the container doesn't record them.
  std::optional<qint64> bytesToWrite() const {
    return compression == Compression::none ? std::optional<qint64>(size) : contentSize;
  }

  // Inspects the image file at `url`: its content's first megabytes
  // (decompressed where it is compressed), and for an ISO file whether the
  // attached image holds a Windows marker file, and its loaders. Absent when
  // the file can't be read at all. Blocks (runs the disk image tool twice).
  // `looking` hears the share (0 to 100) of a compressed image's look read so
  // far, from the inspecting thread.
  // A file still downloading is read as it arrives, its first megabytes
  // looked at as a compressed image's are; an ISO that may be a Windows
  // installer waits for the whole file, and `wholeFirst` hears that it does.
  using Looking = std::function<void(int percent)>;
  static std::optional<ImageInfo> inspect(const QUrl& url, const Looking& looking = {}, const std::function<void()>& wholeFirst = {});

  // The verdict and what starts it, from an ISO's reader; nothing starts
  // what isn't ISO 9660 at all.
  static std::pair<SecureBoot, std::optional<Starts>> bootCheck(const class ISO9660& reader);

  // The verdict and what starts it, read from an image's whole content on
  // `device` (a written stick), an ISO or a disk image's partitions.
  static std::pair<SecureBoot, std::optional<Starts>> bootCheckOn(std::shared_ptr<QIODevice> device, qint64 size);

  // How much of a compressed ISO is decompressed to find its loaders.
  static constexpr qint64 compressedLookLimit = 64 * 1024 * 1024;

private:
  // Whether the image holds a Windows marker file; `setup` then gets what its boot.wim says.
  static bool isWindows(const QUrl& url, std::optional<WindowsSetup>& setup);
};

}  // namespace quorvel
