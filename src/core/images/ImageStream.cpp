// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/CompressedStreams.h"
#include "core/words/Localization.h"

#include <QFileInfo>

namespace quorvel {

namespace {

bool startsWith(QByteArrayView head, QByteArrayView magic) { return head.size() >= magic.size() && head.first(magic.size()) == magic; }

// An uncompressed image: the file itself.
class PlainStream : public ImageStream {
public:
  PlainStream(const QString& path, qint64 size) : ImageStream(Compression::none, size, size), file(path) {}
  bool open() { return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

  qint64 read(char* buffer, qint64 capacity) override {
    const qint64 got = file.read(buffer, capacity);
    if (got < 0) {
      failure_ = {ImageFailure::Kind::readFailed, {}};
      return -1;
    }
    read_.fetch_add(got, std::memory_order_relaxed);
    if (fileTap_) fileTap_(buffer, got);
    return got;
  }
  qint64 fileBytesRead() const override { return read_.load(std::memory_order_relaxed); }

private:
  QFile file;
  std::atomic<qint64> read_{0};
};

}  // namespace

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

Compression compressionOf(QByteArrayView head) {
  if (startsWith(head, QByteArrayView("\xFD" "7zXZ\0", 6))) return Compression::xz;
  if (startsWith(head, "\x1F\x8B")) return Compression::gzip;
  if (startsWith(head, "BZh") && head.size() >= 4 && head[3] >= '1' && head[3] <= '9') return Compression::bzip2;
  if (startsWith(head, "\x28\xB5\x2F\xFD")) return Compression::zstd;
  // A skippable frame: 0x184D2A50 to 0x184D2A5F, little-endian.
  if (head.size() >= 4 && (static_cast<quint8>(head[0]) & 0xF0) == 0x50 && head.sliced(1, 3) == "\x2A\x4D\x18")
    return Compression::zstd;
  // A zip begins with its first entry, or (holding nothing) with its end record.
  if (startsWith(head, "PK\x03\x04") || startsWith(head, "PK\x05\x06")) return Compression::zip;
  return Compression::none;
}

std::optional<ImageFailure> unwritableContent(QByteArrayView head) {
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
    if (head.size() >= format.at + format.magic.size() && head.sliced(format.at, format.magic.size()) == format.magic)
      return ImageFailure{format.kind, QString::fromLatin1(format.name)};
  }
  return std::nullopt;
}

bool FileInput::open(const QString& path) {
  file_.setFileName(path);
  return file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool FileInput::refill() {
  if (available() > 0 || ended) return true;
  filled = 0;
  taken = 0;
  while (filled < chunkSize) {
    const qint64 got = file_.read(chunk.data() + filled, chunkSize - filled);
    if (got < 0) return false;
    if (got == 0) {
      ended = true;
      break;
    }
    filled += got;
  }
  read_.fetch_add(filled, std::memory_order_relaxed);
  if (tap && *tap) (*tap)(chunk.constData(), filled);
  return true;
}

OpenedImage openImage(const QString& path) {
  const QFileInfo attributes(path);
  QFile probe(path);
  if (path.isEmpty() || !attributes.isFile() || !probe.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  const qint64 fileSize = attributes.size();
  const QByteArray head = probe.read(512);
  probe.close();
  if (const auto refused = unwritableContent(head)) return *refused;
  switch (compressionOf(head)) {
    case Compression::xz: return openXz(path, fileSize);
    case Compression::gzip: return openGzip(path, fileSize);
    case Compression::bzip2: return openBzip2(path, fileSize);
    case Compression::zstd: return openZstd(path, fileSize);
    case Compression::zip: return openZip(path, fileSize);
    case Compression::none: break;
  }
  auto plain = std::make_unique<PlainStream>(path, fileSize);
  if (!plain->open()) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  return plain;
}

QString describe(const ImageFailure& failure) {
  switch (failure.kind) {
    case ImageFailure::Kind::cantOpen:
    case ImageFailure::Kind::readFailed: return L("Can't read this file.");
    case ImageFailure::Kind::damaged: return fill(L("The image is damaged (%@)."), {failure.detail});
    case ImageFailure::Kind::severalImages:
      return fill(L("This zip file holds more than one image (%@). Unpack it and choose one."), {failure.detail});
    case ImageFailure::Kind::noImage: return L("This zip file holds no disk image.");
    case ImageFailure::Kind::archive:
      return fill(L("Quorvel can't write %@ archives. Unpack the image first."), {failure.detail});
    case ImageFailure::Kind::compressedAs:
      return fill(L("Quorvel can't write images compressed with %@. Unpack the image first."), {failure.detail});
    case ImageFailure::Kind::encrypted: return L("The zip is password-protected. Unpack the image first.");
  }
  return {};
}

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
  if (filled < 0) return stream.failure();
  head.truncate(filled);
  return head;
}

}  // namespace quorvel
