// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/RunningDigest.h"
#include "core/images/ImageStream.h"

namespace quorvel {

// The content passed through as it is read, and hashed on the way: for a
// digest of the decompressed image in an algorithm the write pass doesn't
// compute itself.
class DigestingStream : public ImageStream {
public:
  DigestingStream(ImageStream& inner, DigestAlgorithm algorithm)
      : ImageStream(inner.compression(), inner.fileSize(), inner.size()), inner(inner), digest(algorithm) {}
  qint64 read(char* buffer, qint64 capacity) override {
    const qint64 got = inner.read(buffer, capacity);
    if (got < 0) failure_ = inner.failure();
    else digest.add(buffer, got);
    return got;
  }
  qint64 fileBytesRead() const override { return inner.fileBytesRead(); }
  QByteArray finishHex() { return digest.finishHex(); }

private:
  ImageStream& inner;
  RunningDigest digest;
};

}  // namespace quorvel
