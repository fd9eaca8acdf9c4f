// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ImageStream.h"


namespace quorvel {

// Gathers the first bytes of an image's content and tells from them what can't be written as an
// image. `readHead` has `readFully` fill a buffer from an `ImageStream`, and `unwritableContent`
// compares such a head with known signatures. The two steps share no state: the caller carries the
// head from one to the other. Failures travel as `ImageFailure` values, and the `toText` overloads
// turn the enums into fixed names.
QString toText(Compression compression) {
  switch (compression) {
    case Compression::none: return QStringLiteral("none");
    case Compression::xz: return QStringLiteral("xz");
    case Compression::gzip: return QStringLiteral("gzip");
    case Compression::bzip2: return QStringLiteral("bzip2");
    case Compression::zstd: return QStringLiteral("zstd");
    case Compression::zip: return QStringLiteral("zip");
  }
  return {};
}


std::optional<ImageFailure> unwritableContent(QByteArrayView head) {
  // The lzop magic holds a zero byte, so its length is spelled out: a view of the bare literal
  // would end there and match on four bytes instead of nine.
  const struct {
    QByteArrayView magic;
    qsizetype at;
    const char* name;
    ImageFailure::Kind kind;
  } known[] = {
      {QByteArrayView("7z\xBC\xAF\x27\x1C", 6), 0, "7z", ImageFailure::Kind::archive},
      {"Rar!\x1A\x07", 0, "RAR", ImageFailure::Kind::archive},
      // POSIX and GNU tar headers carry "ustar" at 257.
      {"ustar", 257, "tar", ImageFailure::Kind::archive},
      {"\x04\x22\x4D\x18", 0, "lz4", ImageFailure::Kind::compressedAs},
      {"\x02\x21\x4C\x18", 0, "lz4", ImageFailure::Kind::compressedAs},  // lz4's legacy frame
      {"LZIP", 0, "lzip", ImageFailure::Kind::compressedAs},
      {QByteArrayView("\x89LZO\x00\x0D\x0A\x1A\x0A", 9), 0, "lzop", ImageFailure::Kind::compressedAs},
  };
  for (const auto& format : known) {
    // The size test comes first because `sliced` must stay inside the view. Tar needs 257 + 5 =
    // 262 bytes; a shorter head simply doesn't match.
    if (head.size() >= format.at + format.magic.size() && head.sliced(format.at, format.magic.size()) == format.magic)
      return ImageFailure{format.kind, QString::fromLatin1(format.name)};
  }
  // A kernel's boot protocol header: its 0x55AA at 510 would pass for a boot record.
  if (head.size() >= 0x206 && head.sliced(0x202, 4) == "HdrS") return ImageFailure{ImageFailure::Kind::linuxKernel, {}};
  // "MZ", and the PE header where its offset at 0x3C says.
  if (head.size() >= 0x40 && head.first(2) == "MZ") {
    // Little-endian, so 80 00 00 00 gives 0x80. The `quint8` casts stop a byte of 0x80 or more
    // from extending its sign, and the top byte is widened before its shift by 24.
    const qsizetype pe = static_cast<quint8>(head[0x3C]) | static_cast<quint8>(head[0x3D]) << 8 |
                         static_cast<quint8>(head[0x3E]) << 16 | static_cast<qsizetype>(static_cast<quint8>(head[0x3F])) << 24;
    if (pe >= 0x40 && pe + 4 <= head.size() && head.sliced(pe, 4) == QByteArrayView("PE\0\0", 4))
      return ImageFailure{ImageFailure::Kind::efiProgram, {}};
  }
  return std::nullopt;
}

QString toText(ImageFailure::Kind kind) {
  using K = ImageFailure::Kind;
  switch (kind) {
    case K::cantOpen: return QStringLiteral("cantOpen");
    case K::readFailed: return QStringLiteral("readFailed");
    case K::damaged: return QStringLiteral("damaged");
    case K::severalImages: return QStringLiteral("severalImages");
    case K::noImage: return QStringLiteral("noImage");
    case K::archive: return QStringLiteral("archive");
    case K::compressedAs: return QStringLiteral("compressedAs");
    case K::encrypted: return QStringLiteral("encrypted");
    case K::compressedTwice: return QStringLiteral("compressedTwice");
    case K::linuxKernel: return QStringLiteral("linuxKernel");
    case K::efiProgram: return QStringLiteral("efiProgram");
    case K::notDownloaded: return QStringLiteral("notDownloaded");
  }
  return {};
}

// A short read isn't the end: with `count` 10 and a first read of 6, the next asks for 4 at offset
// 6. Only 0 ends the content early, and a failure gives -1 even when earlier reads filled part of
// the buffer.
qint64 readFully(ImageStream& stream, char* buffer, qint64 count) {
  qint64 filled = 0;
  while (filled < count) {
    const qint64 got = stream.read(buffer + filled, count - filled);
    if (got < 0) return -1;
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

std::variant<QByteArray, ImageFailure> readHead(ImageStream& stream, qint64 count) {
  QByteArray head(count, Qt::Uninitialized);
  const qint64 filled = readFully(stream, head.data(), count);
  // Checked before `truncate`, since -1 is no length. The bytes read before a failure are dropped
  // with the buffer.
  if (filled < 0) return stream.failure();
  head.truncate(filled);
  return head;
}

}  // namespace quorvel
