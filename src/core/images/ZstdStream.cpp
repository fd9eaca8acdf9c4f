// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/CompressedStreams.h"

#include <zstd.h>

namespace quorvel {

namespace {

// The longest frame header (RFC 8878, 3.1.1.1).
constexpr qint64 frameHeaderMaximum = 18;

// The sum of the frames' sizes, with the frames' and blocks' headers walked
// to the file's end, so a file cut short or with a broken header fails here
// already. libzstd walks a frame only held whole in memory (a GiB image, or
// its pages mapped); here only each header's few bytes are read. The frame
// header's own fields are libzstd's to read.
std::variant<std::optional<qint64>, QString> framedSize(QFile& file, qint64 fileSize) {
  const QString damaged = QStringLiteral("zstd frames are damaged or cut short");
  const auto bytesAt = [&](qint64 offset, qint64 count) {
    return file.seek(offset) ? file.read(count) : QByteArray();
  };
  const auto little = [](const QByteArray& bytes, int at, int width) {
    quint64 value = 0;
    for (int index = width - 1; index >= 0; --index) value = value << 8 | static_cast<quint8>(bytes[at + index]);
    return value;
  };
  std::optional<qint64> sum = 0;
  for (qint64 offset = 0; offset < fileSize;) {
    const QByteArray head = bytesAt(offset, frameHeaderMaximum);
    if (head.size() < 8) return damaged;
    const quint64 magic = little(head, 0, 4);
    if ((magic & 0xFFFFFFF0u) == ZSTD_MAGIC_SKIPPABLE_START) {
      offset += 8 + static_cast<qint64>(little(head, 4, 4));
      continue;
    }
    const unsigned long long size = ZSTD_getFrameContentSize(head.constData(), static_cast<size_t>(head.size()));
    if (magic != ZSTD_MAGICNUMBER || size == ZSTD_CONTENTSIZE_ERROR) return damaged;
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || !sum || size > static_cast<unsigned long long>(INT64_MAX - *sum)) sum.reset();
    else *sum += static_cast<qint64>(size);
    // The frame header's length, from its descriptor (RFC 8878, 3.1.1.1).
    const quint8 descriptor = static_cast<quint8>(head[4]);
    const bool singleSegment = descriptor & 0x20;
    const int dictionary[] = {0, 1, 2, 4};
    const int contentSize[] = {singleSegment ? 1 : 0, 2, 4, 8};
    qint64 position = offset + 5 + (singleSegment ? 0 : 1) + dictionary[descriptor & 3] + contentSize[descriptor >> 6];
    for (bool last = false; !last;) {
      const QByteArray block = bytesAt(position, 3);
      if (block.size() < 3) return damaged;
      const quint64 header = little(block, 0, 3);
      const int type = static_cast<int>(header >> 1 & 3);
      if (type == 3) return damaged;  // reserved
      last = header & 1;
      position += 3 + (type == 1 ? 1 : static_cast<qint64>(header >> 3));  // an RLE block holds one byte
    }
    if (descriptor & 0x04) position += 4;  // the content checksum
    if (position > fileSize) return damaged;
    offset = position;
  }
  return sum;
}

class ZstdStream : public CompressedStream {
public:
  ZstdStream(qint64 fileSize, std::optional<qint64> size) : CompressedStream(Compression::zstd, fileSize, size) {}
  ~ZstdStream() override { ZSTD_freeDCtx(context); }

  bool start(const QString& path) { return context && input.open(path); }

  qint64 read(char* buffer, qint64 capacity) override {
    ZSTD_outBuffer out{buffer, static_cast<size_t>(capacity), 0};
    while (out.pos < out.size && !ended) {
      if (in.pos == in.size) {
        if (!refillInput()) return -1;
        if (input.atEnd()) {
          if (frameOpen) return damaged(QStringLiteral("zstd data ends too early"));
          ended = true;
          break;
        }
        in = {input.data(), static_cast<size_t>(input.available()), 0};
      }
      const size_t before = in.pos;
      const size_t result = ZSTD_decompressStream(context, &out, &in);
      input.take(static_cast<qint64>(in.pos - before));
      if (ZSTD_isError(result)) return damaged(QString::fromLatin1(ZSTD_getErrorName(result)));
      frameOpen = result != 0;
    }
    return static_cast<qint64>(out.pos);
  }

private:
  ZSTD_DCtx* context = ZSTD_createDCtx();
  ZSTD_inBuffer in{nullptr, 0, 0};
  bool frameOpen = false;
  bool ended = false;
};

}  // namespace

OpenedImage openZstd(const QString& path, qint64 fileSize) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  // A file still downloading can't be walked frame by frame: its decoder checks each as it comes.
  const auto size = Arrival::of(path) ? std::variant<std::optional<qint64>, QString>(std::nullopt) : framedSize(file, fileSize);
  if (const auto* words = std::get_if<QString>(&size)) return ImageFailure{ImageFailure::Kind::damaged, *words};
  auto stream = std::make_unique<ZstdStream>(fileSize, std::get<std::optional<qint64>>(size));
  if (!stream->start(path)) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  return stream;
}

}  // namespace quorvel
