// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/CompressedStreams.h"

#include <zlib.h>

namespace quorvel {

namespace {

constexpr qint64 fourGiB = qint64(1) << 32;
// Deflate never packs more than about 1032 bytes into one.
constexpr qint64 deflateMaximumRatio = 1032;
// How much of the file is decompressed to judge its trailer.
constexpr qint64 probeInput = 4 * 1024 * 1024;

// gzip's trailer holds the last member's size modulo 4 GiB. Taken only where
// it can be right: at least as big as the data (less a little for headers and
// stored blocks) and within what deflate can pack into it. A wrong guess
// costs nothing worse than a write that stops, clearly, when the stick is full.
std::optional<qint64> trailerSize(QFile& file, qint64 fileSize) {
  if (fileSize < 18 || !file.seek(fileSize - 4)) return std::nullopt;
  const QByteArray tail = file.read(4);
  if (tail.size() != 4) return std::nullopt;
  const auto byte = [&](int index) { return static_cast<qint64>(static_cast<unsigned char>(tail[index])); };
  const qint64 size = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  const qint64 data = fileSize - 18;
  if (size < data - data / 100 || size > fileSize * deflateMaximumRatio || size >= fourGiB) return std::nullopt;
  return size;
}

class GzipStream : public CompressedStream {
public:
  GzipStream(qint64 fileSize, std::optional<qint64> size) : CompressedStream(Compression::gzip, fileSize, size) {}
  ~GzipStream() override {
    if (started) inflateEnd(&stream);
  }

  bool start(const QString& path) {
    if (!input.open(path)) return false;
    started = inflateInit2(&stream, 15 + 16) == Z_OK;  // gzip only
    return started;
  }

  qint64 read(char* buffer, qint64 capacity) override {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = static_cast<uInt>(capacity);
    while (stream.avail_out > 0 && !ended) {
      if (stream.avail_in == 0) {
        if (!refillInput()) return -1;
        if (input.atEnd()) {
          if (memberOpen) return damaged(QStringLiteral("gzip data ends too early"));
          ended = true;
          break;
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.available());
      }
      if (!memberOpen) {
        // After a member: another one (as `cat a.gz b.gz` makes), or the end
        // with nothing but zeros after it. Anything else is a member whose
        // header was damaged, and the rest of the image with it.
        if (static_cast<unsigned char>(*stream.next_in) != 0x1F) {
          const std::optional<bool> zeros = onlyZerosToTheEnd();
          if (!zeros) return -1;
          if (!*zeros) return damaged(QStringLiteral("what follows a gzip member is not gzip data"));
          ended = true;
          break;
        }
        inflateReset(&stream);
        memberOpen = true;
      }
      const uInt before = stream.avail_in;
      const int result = inflate(&stream, Z_NO_FLUSH);
      input.take(before - stream.avail_in);
      if (result == Z_STREAM_END) {
        memberOpen = false;
      } else if (result != Z_OK) {
        return damaged(stream.msg ? QString::fromLatin1(stream.msg) : QStringLiteral("gzip error %1").arg(result));
      }
    }
    return capacity - static_cast<qint64>(stream.avail_out);
  }

private:
  z_stream stream{};
  bool started = false;
  bool memberOpen = true;
  bool ended = false;
};

}  // namespace

OpenedImage openGzip(const QString& path, qint64 fileSize) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  // A file still downloading has no trailer yet.
  std::optional<qint64> size = Arrival::of(path) ? std::nullopt : trailerSize(file, fileSize);
  // The trailer of a file cut short is whatever bytes the cut left there. The
  // first megabytes decompressed tell what the whole may hold (and a short
  // file's damage, at once); a trailer far from that is no size.
  GzipStream probe(fileSize, std::nullopt);
  if (!probe.start(path)) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  QByteArray scratch(FileInput::chunkSize, Qt::Uninitialized);
  qint64 produced = 0;
  for (;;) {
    const qint64 got = probe.read(scratch.data(), scratch.size());
    if (got < 0) return probe.failure();
    produced += got;
    if (got == 0 || probe.fileBytesRead() >= probeInput) break;
  }
  const double expected = static_cast<double>(produced) / static_cast<double>(std::max<qint64>(probe.fileBytesRead(), 1)) *
                          static_cast<double>(fileSize);
  if (size && (static_cast<double>(*size) < expected / 4 || static_cast<double>(*size) > expected * 4)) size.reset();
  auto stream = std::make_unique<GzipStream>(fileSize, size);
  if (!stream->start(path)) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  return stream;
}

}  // namespace quorvel
