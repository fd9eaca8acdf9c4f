// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/CompressedStreams.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace quorvel {

namespace {

// Enough for the decoder's threads on images xz made with its usual block
// sizes; beyond it liblzma decodes on one thread rather than take more.
constexpr uint64_t threadingMemory = 48ull * 1024 * 1024;
// xz -9's dictionary with room to spare; a stream asking more is refused.
constexpr uint64_t memoryLimit = 512ull * 1024 * 1024;

// Puts a liblzma result into the words a failure carries. A code without words of its own keeps
// its number, so it can still be told apart.
QString lzmaWords(lzma_ret result) {
  switch (result) {
    case LZMA_DATA_ERROR: return QStringLiteral("xz data is corrupt");
    case LZMA_FORMAT_ERROR: return QStringLiteral("not in xz format");
    case LZMA_OPTIONS_ERROR: return QStringLiteral("unsupported xz options");
    case LZMA_BUF_ERROR: return QStringLiteral("xz data ends too early");
    case LZMA_MEM_ERROR: return QStringLiteral("out of memory");
    case LZMA_MEMLIMIT_ERROR: return QStringLiteral("xz stream needs too much memory");
    default: return QStringLiteral("xz error %1").arg(int(result));
  }
}

// The content's size from the index at the file's end, which also checks the
// stream's headers and footers: a cut or damaged file fails here.
std::variant<qint64, QString> indexedSize(QIODevice& file, qint64 fileSize) {
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_index* index = nullptr;
  if (lzma_file_info_decoder(&stream, &index, memoryLimit, static_cast<uint64_t>(fileSize)) != LZMA_OK)
    return QStringLiteral("xz decoder failed to start");
  QByteArray buffer(64 * 1024, Qt::Uninitialized);
  std::variant<qint64, QString> outcome = QString();
  for (;;) {
    if (stream.avail_in == 0) {
      const qint64 got = file.read(buffer.data(), buffer.size());
      if (got < 0) {
        outcome = QStringLiteral("read error");
        break;
      }
      stream.next_in = reinterpret_cast<const uint8_t*>(buffer.constData());
      stream.avail_in = static_cast<size_t>(got);
    }
    const lzma_ret result = lzma_code(&stream, stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
    if (result == LZMA_SEEK_NEEDED) {
      if (!file.seek(static_cast<qint64>(stream.seek_pos))) {
        outcome = QStringLiteral("seek error");
        break;
      }
      stream.avail_in = 0;
      continue;
    }
    if (result == LZMA_STREAM_END) {
      outcome = static_cast<qint64>(lzma_index_uncompressed_size(index));
      break;
    }
    if (result != LZMA_OK) {
      outcome = lzmaWords(result);
      break;
    }
  }
  if (index) lzma_index_end(index, nullptr);
  lzma_end(&stream);
  return outcome;
}

// A file of which only its first and its last bytes are known (one still
// downloading, its end fetched apart): what lies between reads as failed.
class Pieces : public QIODevice {
public:
  Pieces(QByteArray head, Arrival::Tail tail, qint64 size) : head(std::move(head)), tail(std::move(tail)), whole(size) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  qint64 size() const override { return whole; }
  bool isSequential() const override { return false; }

protected:
  qint64 readData(char* data, qint64 count) override {
    const qint64 at = pos();
    const auto from = [&](const QByteArray& bytes, qint64 start) -> qint64 {
      const qint64 given = std::min(count, start + bytes.size() - at);
      std::memcpy(data, bytes.constData() + (at - start), static_cast<std::size_t>(given));
      return given;
    };
    if (at < head.size()) return from(head, 0);
    if (at >= tail.offset && at < tail.offset + tail.bytes.size()) return from(tail.bytes, tail.offset);
    return at >= whole ? 0 : -1;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  const QByteArray head;
  const Arrival::Tail tail;
  const qint64 whole;
};

// A download's content size, where its end was fetched apart: a file of one
// stream has its index there, its header in the first bytes. Absent where
// that isn't enough (several streams) or doesn't add up.
std::optional<qint64> arrivingSize(QFile& file, Arrival& arrival, qint64 fileSize) {
  const std::optional<Arrival::Tail> tail = arrival.tail();
  if (!tail || fileSize <= 0) return std::nullopt;
  constexpr qint64 headBytes = 64 * 1024;
  if (arrival.waitBeyond(std::min(headBytes, fileSize) - 1) == Arrival::Wait::broken) return std::nullopt;
  if (!file.seek(0)) return std::nullopt;
  Pieces pieces(file.read(headBytes), *tail, fileSize);
  const auto size = indexedSize(pieces, fileSize);
  file.seek(0);
  return std::holds_alternative<qint64>(size) ? std::optional(std::get<qint64>(size)) : std::nullopt;
}

class XzStream : public CompressedStream {
public:
  XzStream(qint64 fileSize, std::optional<qint64> size) : CompressedStream(Compression::xz, fileSize, size) {}
  ~XzStream() override { lzma_end(&stream); }

  bool start(const QString& path) {
    if (!input.open(path)) return false;
    lzma_mt options{};
    // Goes on past the first stream's end. With this flag the decoder reports LZMA_STREAM_END only
    // once it is called with LZMA_FINISH, which `read` does at the input's end.
    options.flags = LZMA_CONCATENATED;
    // The thread count may come back as 0 when unknown, which liblzma refuses: 0 becomes 1, and 16
    // becomes 4.
    options.threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    options.memlimit_threading = threadingMemory;
    options.memlimit_stop = memoryLimit;
    return lzma_stream_decoder_mt(&stream, &options) == LZMA_OK;
  }

  // Fills the whole buffer unless the data ends first, so a short count means the end, 0 follows
  // from then on, and -1 is a failure.
  qint64 read(char* buffer, qint64 capacity) override {
    if (ended) return 0;
    stream.next_out = reinterpret_cast<uint8_t*>(buffer);
    stream.avail_out = static_cast<size_t>(capacity);
    while (stream.avail_out > 0) {
      if (stream.avail_in == 0) {
        if (!refillInput()) return -1;
        stream.next_in = reinterpret_cast<const uint8_t*>(input.data());
        stream.avail_in = static_cast<size_t>(input.available());
      }
      const size_t before = stream.avail_in;
      const lzma_ret result = lzma_code(&stream, input.atEnd() ? LZMA_FINISH : LZMA_RUN);
      // The decoder may leave input over when the buffer is full, so only what it used is taken:
      // 1000 bytes before and 300 after make 700.
      input.take(static_cast<qint64>(before - stream.avail_in));
      if (result == LZMA_STREAM_END) {
        ended = true;
        break;
      }
      if (result != LZMA_OK) return damaged(lzmaWords(result));
    }
    return capacity - static_cast<qint64>(stream.avail_out);
  }

private:
  lzma_stream stream = LZMA_STREAM_INIT;
  bool ended = false;
};

}  // namespace

OpenedImage openXz(const QString& path, qint64 fileSize) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  // A file still downloading has no index yet, unless its end was fetched
  // apart: the decoder checks it at the end.
  const auto arrival = Arrival::of(path);
  const auto size = arrival ? std::variant<qint64, QString>(qint64(-1)) : indexedSize(file, fileSize);
  if (const auto* words = std::get_if<QString>(&size)) return ImageFailure{ImageFailure::Kind::damaged, *words};
  auto stream = std::make_unique<XzStream>(fileSize, arrival ? arrivingSize(file, *arrival, fileSize)
                                                             : std::optional(std::get<qint64>(size)));
  if (!stream->start(path)) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  return stream;
}

}  // namespace quorvel
