// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/Bzip2Decoders.h"
#include "core/images/CompressedStreams.h"

#include <bzlib.h>

#include <algorithm>
#include <thread>

namespace quorvel {

namespace {

// bzip2 records no size: the content's is known only once it has all been read.
// One decoder, front to back: the judge of every file the parallel one
// doesn't take whole.
class SerialBzip2Stream : public CompressedStream {
public:
  explicit SerialBzip2Stream(qint64 fileSize) : CompressedStream(Compression::bzip2, fileSize, std::nullopt) {}
  ~SerialBzip2Stream() override {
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

// bzip2's blocks decoded on several threads, as the parallel bzip2 tools
// do, and handed on in order. Only a file that is plainly what bzip2 writes
// is taken this way; anything else (damage, a block split by a magic its
// data held by chance) goes to the serial decoder, which starts again from
// the file's start and skips what was already handed on, so the words for
// a damaged file are always the library's own.
class ParallelBzip2Stream : public CompressedStream {
public:
  static constexpr qint64 heldPerBlock = 4 * 1024 * 1024;

  ParallelBzip2Stream(const QString& path, qint64 fileSize)
      : CompressedStream(Compression::bzip2, fileSize, std::nullopt), path(path) {}

  bool start() { return input.open(path); }

  qint64 fileBytesRead() const override { return fileDone.load(std::memory_order_relaxed); }

  qint64 read(char* buffer, qint64 capacity) override {
    if (serial) return readSerially(buffer, capacity);
    qint64 filled = 0;
    while (filled < capacity) {
      if (!feed()) return -1;
      if (fallingBack) {
        if (!fallBack()) return -1;
        if (filled > 0) return filled;
        return readSerially(buffer, capacity);
      }
      if (decoders->waiting() == 0) break;  // every stream ended
      const Bzip2Decoders::Taken taken = decoders->take(buffer + filled, capacity - filled);
      if (taken.failed) {
        // Part of it handed on already: the serial decoder couldn't mend that.
        if (taken.partly) return damaged(QStringLiteral("bzip2 data is corrupt (%1)").arg(BZ_DATA_ERROR));
        fallingBack = true;
      } else if (taken.count == 0) {
        fileDone.store(blockEnds.front(), std::memory_order_relaxed);
        blockEnds.pop_front();
        ++blocksTaken;
      } else {
        filled += taken.count;
        delivered += taken.count;
      }
    }
    if (filled == 0) fileDone.store(input.bytesRead(), std::memory_order_relaxed);
    return filled;
  }

  bool drainFile() override { return serial ? serial->drainFile() : CompressedStream::drainFile(); }

private:
  // Blocks found and handed to the decoders, a few ahead of the one taken:
  // one at first (a look at the image's head decodes little), more as the
  // content is read on.
  bool feed() {
    if (!decoders) {
      workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 4U));
      decoders = std::make_unique<Bzip2Decoders>(workers, heldPerBlock);
    }
    const qsizetype ahead = std::min<qsizetype>(2 * workers, 1 + blocksTaken);
    while (!scanEnded && !fallingBack && decoders->waiting() < ahead) {
      Bzip2Scanner::Step step = scanner.next();
      if (auto* found = std::get_if<Bzip2Scanner::Found>(&step)) {
        blockEnds.push_back(found->firstByte + found->bytes.size());
        decoders->add(std::move(found->bytes), found->block);
      } else if (std::holds_alternative<Bzip2Scanner::NeedMore>(step)) {
        if (!refillInput()) return false;
        if (input.atEnd()) {
          scanner.finish();
        } else {
          scanner.add(QByteArrayView(input.data(), input.available()));
          input.take(input.available());
        }
      } else if (std::holds_alternative<Bzip2Scanner::Ended>(step)) {
        scanEnded = true;
      } else {
        fallingBack = true;
      }
    }
    return true;
  }

  bool fallBack() {
    decoders.reset();
    serial = std::make_unique<SerialBzip2Stream>(fileSize_);
    // The tap has heard the file up to here; the serial decoder's reading
    // passes it on only from there.
    const qint64 heard = input.bytesRead();
    if (fileTap_) {
      serial->tapFile([this, heard, read = qint64(0)](const char* bytes, qint64 count) mutable {
        const qint64 skip = std::clamp(heard - read, qint64(0), count);
        read += count;
        if (count > skip) fileTap_(bytes + skip, count - skip);
      });
    }
    if (!serial->start(path)) {
      fail(ImageFailure::Kind::readFailed);
      return false;
    }
    QByteArray skipped(1024 * 1024, Qt::Uninitialized);
    for (qint64 left = delivered; left > 0;) {
      const qint64 got = serial->read(skipped.data(), std::min<qint64>(left, skipped.size()));
      if (got < 0) {
        failure_ = serial->failure();
        return false;
      }
      // Handed on already, but not there now: the file changed under us.
      if (got == 0) return damaged(QStringLiteral("bzip2 data ends too early")), false;
      left -= got;
    }
    return true;
  }

  qint64 readSerially(char* buffer, qint64 capacity) {
    const qint64 got = serial->read(buffer, capacity);
    if (got < 0) failure_ = serial->failure();
    fileDone.store(serial->fileBytesRead(), std::memory_order_relaxed);
    return got;
  }

  const QString path;
  Bzip2Scanner scanner;
  std::unique_ptr<Bzip2Decoders> decoders;
  int workers = 1;
  std::deque<qint64> blockEnds;  // the file's byte after each block handed to the decoders
  qsizetype blocksTaken = 0;
  qint64 delivered = 0;
  bool scanEnded = false;
  bool fallingBack = false;
  std::unique_ptr<SerialBzip2Stream> serial;
  std::atomic<qint64> fileDone{0};
};

}  // namespace

OpenedImage openBzip2(const QString& path, qint64 fileSize) {
  auto stream = std::make_unique<ParallelBzip2Stream>(path, fileSize);
  if (!stream->start()) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  return stream;
}

}  // namespace quorvel
