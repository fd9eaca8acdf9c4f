// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/CompressedStreams.h"

namespace quorvel {

// Reads a file chunk by chunk, waiting where a download has yet to write the next bytes. `refill`
// calls `readArriving` until the chunk is full; a read of 0 counts as the end only when there is
// no arrival or the arrival says so. A result of -1 makes `refill` return false.
qint64 readArriving(QFile& file, Arrival* arrival, char* buffer, qint64 capacity, ImageFailure& failure) {
  for (;;) {
    const qint64 got = file.read(buffer, capacity);
    if (got < 0) {
      failure = {ImageFailure::Kind::readFailed, {}};
      return -1;
    }
    if (got > 0 || !arrival) return got;
    switch (arrival->waitBeyond(file.pos())) {
      case Arrival::Wait::more: continue;
      case Arrival::Wait::end:
        // Bytes written just before the end was said.
        if (const qint64 last = file.read(buffer, capacity); last != 0) return last < 0 ? -1 : last;
        return 0;
      case Arrival::Wait::broken:
        failure = {.kind = ImageFailure::Kind::notDownloaded, .download = arrival->state().failure};
        return -1;
    }
  }
}

bool FileInput::open(const QString& path) {
  file_.setFileName(path);
  arrival_ = Arrival::of(path);
  return file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool FileInput::refill() {
  if (available() > 0 || ended) return true;
  filled = 0;
  taken = 0;
  // One read may bring less than asked. The last chunk may be short, with `ended` already set
  // while its bytes still wait.
  while (filled < chunkSize) {
    const qint64 got = readArriving(file_, arrival_.get(), chunk.data() + filled, chunkSize - filled, failure_);
    if (got < 0) return false;
    if (got == 0) {
      ended = true;
      break;
    }
    filled += got;
  }
  read_.fetch_add(filled, std::memory_order_relaxed);
  // Gets the bytes as the file holds them, and a length of 0 when the end falls on a chunk's edge.
  if (tap && *tap) (*tap)(chunk.constData(), filled);
  return true;
}

}  // namespace quorvel
