// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/CompressedStreams.h"

namespace quorvel {

namespace {

// An uncompressed image: the file itself.
class PlainStream : public ImageStream {
public:
  // The size goes in twice, since content and file are the same bytes.
  PlainStream(const QString& path, qint64 size) : ImageStream(Compression::none, size, size), file(path) {}
  bool open() { return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

  qint64 read(char* buffer, qint64 capacity) override {
    const qint64 got = file.read(buffer, capacity);
    if (got < 0) {
      // Set before returning, as callers ask `failure` once they see -1.
      failure_ = {ImageFailure::Kind::readFailed, {}};
      return -1;
    }
    // Relaxed is enough: another thread reads this number for progress, and no other data depends
    // on its order.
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

// A file that won't open comes back as a failure, so a returned stream is ready to read.
OpenedImage openPlain(const QString& path, qint64 fileSize) {
  auto plain = std::make_unique<PlainStream>(path, fileSize);
  if (!plain->open()) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  return plain;
}

}  // namespace quorvel
