// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/CompressedStreams.h"

namespace quorvel {

// Reads a file one chunk at a time: refill does nothing while bytes are left to take, loops over
// short reads until the chunk is full, and notes the end of the file.
bool FileInput::open(const QString& path) {
  file_.setFileName(path);
  return file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool FileInput::refill() {
  // The end is a success too: false means that a read failed.
  if (available() > 0 || ended) return true;
  filled = 0;
  taken = 0;
  while (filled < chunkSize) {
    const qint64 got = file_.read(chunk.data() + filled, chunkSize - filled);
    if (got < 0) return false;
    if (got == 0) {
      ended = true;
      break;
    }
    filled += got;
  }
  read_.fetch_add(filled, std::memory_order_relaxed);
  if (tap && *tap) (*tap)(chunk.constData(), filled);
  return true;
}

}  // namespace quorvel
