// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ImageFormats.h"

#include "core/downloads/Arrival.h"

#include "core/images/CompressedStreams.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace quorvel {

namespace {

// Picks the way to open a disk image from its content, not its name: openImage reads the first 512
// bytes, lets unwritableContent refuse them, has compressionOf match them and calls the opener of
// the matching format. One table holds each format's test, opener, suffixes and MIME types, and
// the lists for file dialogs and the like are built from it, so they follow a new row by
// themselves. The plain format must stay first in it: compressionOf skips the first row, and
// imageSuffixes reads it.
bool startsWith(QByteArrayView head, QByteArrayView magic) { return head.size() >= magic.size() && head.first(magic.size()) == magic; }

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid and
// callers may hold on to it.
const std::vector<ImageFormat>& imageFormats() {
  static const std::vector<ImageFormat> formats{
      {.compression = Compression::none,
       .recognises = [](QByteArrayView) { return true; },
       .open = openPlain,
       .suffixes = {"iso", "img", "raw", "bin", "wic"},
       .mimeTypes = {"application/x-iso9660-image", "application/x-cd-image", "application/vnd.efi.iso",
                     "application/x-raw-disk-image", "application/vnd.efi.img"}},
      {.compression = Compression::xz,
       .recognises = [](QByteArrayView head) { return startsWith(head, QByteArrayView("\xFD" "7zXZ\0", 6)); },
       .open = openXz,
       .suffixes = {"xz"},
       .mimeTypes = {"application/x-raw-disk-image-xz-compressed"}},
      {.compression = Compression::gzip,
       .recognises = [](QByteArrayView head) { return startsWith(head, "\x1F\x8B"); },
       .open = openGzip,
       .suffixes = {"gz"},
       .mimeTypes = {"application/x-raw-disk-image-gzip-compressed"}},
      {.compression = Compression::bzip2,
       .recognises = [](QByteArrayView head) { return startsWith(head, "BZh") && head.size() >= 4 && head[3] >= '1' && head[3] <= '9'; },
       .open = openBzip2,
       .suffixes = {"bz2"},
       .mimeTypes = {"application/x-raw-disk-image-bzip2-compressed"}},
      {.compression = Compression::zstd,
       .recognises =
           [](QByteArrayView head) {
             // Or a skippable frame first: 0x184D2A50 to 0x184D2A5F, little-endian.
             return startsWith(head, "\x28\xB5\x2F\xFD") ||
                    (head.size() >= 4 && (static_cast<quint8>(head[0]) & 0xF0) == 0x50 && head.sliced(1, 3) == "\x2A\x4D\x18");
           },
       .open = openZstd,
       .suffixes = {"zst", "zstd"},
       .mimeTypes = {"application/x-raw-disk-image-zstd-compressed"}},
      // A zip begins with its first entry, or (holding nothing) with its end record.
      {.compression = Compression::zip,
       .recognises = [](QByteArrayView head) { return startsWith(head, "PK\x03\x04") || startsWith(head, "PK\x05\x06"); },
       .open = openZip,
       .suffixes = {"zip"},
       .standalone = true,
       .mimeTypes = {"application/x-raw-disk-image-zip-compressed"}},
  };
  return formats;
}

// The first match wins. A head that matches nothing, an empty one included, counts as a plain
// image.
Compression compressionOf(QByteArrayView head) {
  const auto& formats = imageFormats();
  // The plain image recognises anything: asked last.
  for (auto format = formats.begin() + 1; format != formats.end(); ++format)
    if (format->recognises(head)) return format->compression;
  return Compression::none;
}

std::optional<ImageFailure> unwritableDecoded(QByteArrayView head) {
  if (auto refused = unwritableContent(head)) return refused;
  Compression inner = compressionOf(head);
  // Two bytes alone could begin a disk image: gzip's method byte (deflate) too.
  if (inner == Compression::gzip && (head.size() < 3 || head[2] != '\x08')) inner = Compression::none;
  if (inner == Compression::none) return std::nullopt;
  return ImageFailure{ImageFailure::Kind::compressedTwice, toText(inner)};
}

QStringList imageSuffixes() { return imageFormats().front().suffixes; }

// Each image suffix is paired with each packed one: "iso" gives *.iso, *.iso.xz, *.iso.gz and so
// on. A standalone format is left out of the pairs and gets its bare suffix at the end, as *.zip.
QStringList imageFilePatterns() {
  QStringList patterns;
  for (const QString& image : imageSuffixes()) {
    patterns << QStringLiteral("*.") + image;
    for (const ImageFormat& format : imageFormats())
      if (format.compression != Compression::none && !format.standalone)
        for (const QString& packed : format.suffixes) patterns << QStringLiteral("*.%1.%2").arg(image, packed);
  }
  for (const ImageFormat& format : imageFormats())
    if (format.standalone)
      for (const QString& suffix : format.suffixes) patterns << QStringLiteral("*.") + suffix;
  return patterns;
}

QStringList imageMimeTypes() {
  QStringList types;
  for (const ImageFormat& format : imageFormats()) types << format.mimeTypes;
  return types;
}

namespace {

// Waits until the file's first `count` bytes are there (or all it has); false where it won't arrive.
bool arrived(Arrival& arrival, qint64 count, ImageFailure& failure) {
  if (count <= 0 || arrival.waitBeyond(count - 1) != Arrival::Wait::broken) return true;
  failure = {.kind = ImageFailure::Kind::notDownloaded, .download = arrival.state().failure};
  return false;
}

}  // namespace

OpenedImage openImage(const QString& named) {
  const auto arrival = named.isEmpty() ? nullptr : Arrival::of(named);
  ImageFailure failure;
  // A file still downloading: its first bytes tell its format.
  if (arrival && !arrived(*arrival, std::min<qint64>(4096, arrival->state().total.value_or(4096)), failure)) return failure;
  // Renamed once whole: its readers from then on open it under its new name.
  const QString path = arrival ? arrival->currentPath() : named;
  const QFileInfo attributes(path);
  QFile probe(path);
  if (path.isEmpty() || !attributes.isFile() || !probe.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  qint64 fileSize = attributes.size();
  if (arrival) {
    // It is as big as its server said.
    const Arrival::State now = arrival->state();
    if (!now.whole && now.total) fileSize = *now.total;
    probe.seek(0);
    const Compression compression = compressionOf(probe.read(4096));
    // A bzip2 file is read by several threads at once and a zip from its end:
    // they are read once the whole file is there.
    if (compression == Compression::bzip2 || compression == Compression::zip) {
      if (!arrived(*arrival, std::numeric_limits<qint64>::max(), failure)) return failure;
      fileSize = QFileInfo(path).size();
    }
    probe.seek(0);
  }
  const QByteArray head = probe.read(4096);
  probe.close();
  if (const auto refused = unwritableContent(head)) return *refused;
  const Compression compression = compressionOf(head);
  for (const ImageFormat& format : imageFormats())
    if (format.compression == compression) return format.open(path, fileSize);
  return openPlain(path, fileSize);
}

}  // namespace quorvel
