// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/CompressedStreams.h"

#include <bzlib.h>

namespace quorvel {

namespace {

// bzip2 records no size: the content's is known only once it has all been read.
class Bzip2Stream : public CompressedStream {
public:
  explicit Bzip2Stream(qint64 fileSize) : CompressedStream(Compression::bzip2, fileSize, std::nullopt) {}
  ~Bzip2Stream() override {
    if (started) BZ2_bzDecompressEnd(&stream);
  }

  bool start(const QString& path) {
    if (!input.open(path)) return false;
    started = BZ2_bzDecompressInit(&stream, 0, 0) == BZ_OK;
    return started;
  }

  qint64 read(char* buffer, qint64 capacity) override {
    stream.next_out = buffer;
    stream.avail_out = static_cast<unsigned>(capacity);
    while (stream.avail_out > 0 && !ended) {
      if (stream.avail_in == 0) {
        if (!refillInput()) return -1;
        if (input.atEnd()) {
          if (streamOpen) return damaged(QStringLiteral("bzip2 data ends too early"));
          ended = true;
          break;
        }
        stream.next_in = const_cast<char*>(input.data());
        stream.avail_in = static_cast<unsigned>(input.available());
      }
      if (!streamOpen) {
        // Parallel compressors write one stream after another; after the
        // last, only zeros. Anything else is a stream whose header was damaged.
        if (*stream.next_in != 'B') {
          const std::optional<bool> zeros = onlyZerosToTheEnd();
          if (!zeros) return -1;
          if (!*zeros) return damaged(QStringLiteral("what follows a bzip2 stream is not bzip2 data"));
          ended = true;
          break;
        }
        char* const next = stream.next_in;
        const unsigned available = stream.avail_in;
        BZ2_bzDecompressEnd(&stream);
        const int restarted = BZ2_bzDecompressInit(&stream, 0, 0);
        stream.next_in = next;
        stream.avail_in = available;
        if (restarted != BZ_OK) {
          started = false;
          return damaged(QStringLiteral("bzip2 decoder failed to start"));
        }
        streamOpen = true;
      }
      const unsigned before = stream.avail_in;
      const int result = BZ2_bzDecompress(&stream);
      input.take(before - stream.avail_in);
      if (result == BZ_STREAM_END) streamOpen = false;
      else if (result != BZ_OK) return damaged(QStringLiteral("bzip2 data is corrupt (%1)").arg(result));
    }
    return capacity - static_cast<qint64>(stream.avail_out);
  }

private:
  bz_stream stream{};
  bool started = false;
  bool streamOpen = true;
  bool ended = false;
};

}  // namespace

OpenedImage openBzip2(const QString& path, qint64 fileSize) {
  auto stream = std::make_unique<Bzip2Stream>(fileSize);
  if (!stream->start(path)) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  return stream;
}

}  // namespace quorvel
