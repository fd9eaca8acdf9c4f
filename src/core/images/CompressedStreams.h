// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The streams behind `openImage`, one file per container.
#include "core/downloads/Arrival.h"
#include "core/images/ImageStream.h"

#include <QByteArray>
#include <QFile>

#include <atomic>

namespace quorvel {

// Up to `capacity` bytes of `file` from where it stands. A file still being
// downloaded (`arrival`) is waited for at its current end, so 0 means the
// end of the whole file; -1 a failure, which `failure` then says.
qint64 readArriving(QFile& file, Arrival* arrival, char* buffer, qint64 capacity, ImageFailure& failure);

// A compressed file read front to back in chunks, for a decoder to take from.
class FileInput {
public:
  static constexpr qint64 chunkSize = 1024 * 1024;

  bool open(const QString& path);
  // Refills when the decoder took the whole chunk: false on a read error.
  bool refill();
  const char* data() const { return chunk.constData() + taken; }
  qint64 available() const { return filled - taken; }
  void take(qint64 count) { taken += count; }
  bool atEnd() const { return ended && available() == 0; }
  qint64 bytesRead() const { return read_.load(std::memory_order_relaxed); }
  QFile& file() { return file_; }
  // Hears each chunk as it is read from the file.
  const ImageStream::FileTap* tap = nullptr;
  // Why the last refill failed.
  const ImageFailure& failure() const { return failure_; }

private:
  QFile file_;
  std::shared_ptr<Arrival> arrival_;
  ImageFailure failure_;
  QByteArray chunk = QByteArray(chunkSize, Qt::Uninitialized);
  qint64 filled = 0;
  qint64 taken = 0;
  bool ended = false;
  std::atomic<qint64> read_{0};
};

// A stream that reads its file through a `FileInput`.
class CompressedStream : public ImageStream {
public:
  qint64 fileBytesRead() const override { return input.bytesRead(); }
  bool drainFile() override {
    while (!input.atEnd()) {
      input.take(input.available());
      if (!input.refill()) return false;
    }
    return true;
  }

protected:
  CompressedStream(Compression compression, qint64 fileSize, std::optional<qint64> size)
      : ImageStream(compression, fileSize, size) {
    input.tap = &fileTap_;
  }

  qint64 fail(ImageFailure::Kind kind, const QString& detail = {}) {
    failure_ = {kind, detail};
    return -1;
  }
  qint64 damaged(const QString& detail) { return fail(ImageFailure::Kind::damaged, detail); }
  // The input refilled where the decoder took it all; false (and the
  // failure set) on a read error.
  bool refillInput() {
    if (input.refill()) return true;
    failure_ = input.failure();
    return false;
  }

  // After the last member: only zeros may follow to the file's end (tape
  // blocking leaves them). False where anything else follows (a member
  // whose header was damaged); absent on a read error, the failure set.
  std::optional<bool> onlyZerosToTheEnd() {
    for (;;) {
      const char* data = input.data();
      for (qint64 index = 0; index < input.available(); ++index) {
        if (data[index] != 0) return false;
      }
      input.take(input.available());
      if (!refillInput()) return std::nullopt;
      if (input.atEnd()) return true;
    }
  }

  FileInput input;
};

// A plain image: the file itself.
OpenedImage openPlain(const QString& path, qint64 fileSize);
OpenedImage openXz(const QString& path, qint64 fileSize);
OpenedImage openGzip(const QString& path, qint64 fileSize);
OpenedImage openBzip2(const QString& path, qint64 fileSize);
OpenedImage openZstd(const QString& path, qint64 fileSize);
OpenedImage openZip(const QString& path, qint64 fileSize);

}  // namespace quorvel
