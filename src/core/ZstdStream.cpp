// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CompressedStreams.h"

#include <zstd.h>

namespace quorvel {

namespace {

// The sum of the frames' sizes. zstd reads the frames' and blocks' headers
// only, so a file cut short or with a broken header fails here already.
std::variant<std::optional<qint64>, QString> framedSize(QFile& file, qint64 fileSize) {
  uchar* const mapped = file.map(0, fileSize);
  if (!mapped) return std::optional<qint64>();  // can't tell; decoding will
  std::variant<std::optional<qint64>, QString> outcome = std::optional<qint64>(0);
  for (qint64 offset = 0; offset < fileSize;) {
    const void* frame = mapped + offset;
    const size_t remaining = static_cast<size_t>(fileSize - offset);
    const size_t length = ZSTD_findFrameCompressedSize(frame, remaining);
    const unsigned long long size = ZSTD_getFrameContentSize(frame, remaining);
    if (ZSTD_isError(length) || size == ZSTD_CONTENTSIZE_ERROR) {
      outcome = QStringLiteral("zstd frames are damaged or cut short");
      break;
    }
    auto& sum = std::get<std::optional<qint64>>(outcome);
    // One frame of unknown size, or a sum past INT64_MAX, leaves the total absent for good; !sum
    // must be tested before *sum is read. The walk still goes on, so damage in a later frame is
    // found.
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || !sum || size > static_cast<unsigned long long>(INT64_MAX - *sum)) sum.reset();
    else *sum += static_cast<qint64>(size);
    offset += static_cast<qint64>(length);
  }
  file.unmap(mapped);
  return outcome;
}

// Decodes frames that follow each other as one stream. in points into input's buffer and keeps its
// place between reads, so input is refilled only once in is used up. start must succeed before
// read is called.
class ZstdStream : public CompressedStream {
public:
  ZstdStream(qint64 fileSize, std::optional<qint64> size) {
    fileSize_ = fileSize;
    size_ = size;
    compression_ = Compression::zstd;
  }
  ~ZstdStream() override { ZSTD_freeDCtx(context); }

  // A context that couldn't be created shows up here, as the constructor has no way to report it.
  bool start(const QString& path) { return context && input.open(path); }

  qint64 read(char* buffer, qint64 capacity) override {
    ZSTD_outBuffer out{buffer, static_cast<size_t>(capacity), 0};
    while (out.pos < out.size && !ended) {
      if (in.pos == in.size) {
        if (!refillInput()) return -1;
        if (input.atEnd()) {
          // Running out of input is a normal end only between frames. framedSize may not have
          // noticed the cut, as it gives up when the file can't be mapped.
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
      // Zero means the frame is fully decoded and flushed; any other value means more is to come,
      // so an end of input now would be damage.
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
  if (!file.open(QIODevice::ReadOnly)) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  const auto size = framedSize(file, fileSize);
  if (const auto* words = std::get_if<QString>(&size)) return ImageFailure{ImageFailure::Kind::damaged, *words};
  // An absent size is no failure: the stream is made all the same, just without a known length.
  auto stream = std::make_unique<ZstdStream>(fileSize, std::get<std::optional<qint64>>(size));
  if (!stream->start(path)) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  return stream;
}

}  // namespace quorvel
