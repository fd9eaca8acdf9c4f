// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/CompressedStreams.h"

namespace quorvel {

namespace {

// An uncompressed image: the file itself.
class PlainStream : public ImageStream {
public:
  PlainStream(const QString& path, qint64 size, std::shared_ptr<Arrival> arrival)
      : ImageStream(Compression::none, size, size), file(path), arrival(std::move(arrival)) {}
  bool open() { return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

  qint64 read(char* buffer, qint64 capacity) override {
    const qint64 got = readArriving(file, arrival.get(), buffer, capacity, failure_);
    if (got < 0) return -1;
    read_.fetch_add(got, std::memory_order_relaxed);
    if (fileTap_) fileTap_(buffer, got);
    return got;
  }
  qint64 fileBytesRead() const override { return read_.load(std::memory_order_relaxed); }

private:
  QFile file;
  const std::shared_ptr<Arrival> arrival;
  std::atomic<qint64> read_{0};
};

}  // namespace

OpenedImage openPlain(const QString& path, qint64 fileSize) {
  auto plain = std::make_unique<PlainStream>(path, fileSize, Arrival::of(path));
  if (!plain->open()) return ImageFailure{ImageFailure::Kind::cantOpen, {}};
  return plain;
}

}  // namespace quorvel
