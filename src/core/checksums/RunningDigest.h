// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksums/ChecksumList.h"

#include <QByteArray>

#include <memory>

namespace quorvel {

// A running SHA-256 or SHA-512 digest through OpenSSL (the CPU's SHA
// extensions), for bytes that pass by in order: a pass's blocks, a file as a
// decoder takes it, an image's content as it is written.
class RunningDigest {
public:
  explicit RunningDigest(DigestAlgorithm algorithm);
  ~RunningDigest();
  RunningDigest(const RunningDigest&) = delete;
  RunningDigest& operator=(const RunningDigest&) = delete;

  void add(const char* bytes, qint64 count);
  // The digest's bytes; the object is spent afterwards.
  QByteArray finish();
  // The same in lower-case hex.
  QByteArray finishHex() { return finish().toHex(); }

private:
  struct Context;
  std::unique_ptr<Context> context;
};

// A digest the writer is to find in what it reads: of the image file as
// published, or of its decompressed content (publishers give either for a
// compressed image); `either` where a pasted digest could be both.
struct ExpectedDigest {
  enum class Of { file, content, either };
  DigestAlgorithm algorithm = DigestAlgorithm::sha256;
  QByteArray digest;  // lower-case hex
  Of of = Of::file;
  // The image file was seen to match it before the write: a difference then
  // means the file changed, not that the download is bad.
  bool matchedBefore = false;
  // Of a file digest: the decompressed content's SHA-256 as well, where the list gives both.
  QByteArray contentSha256;

  friend bool operator==(const ExpectedDigest&, const ExpectedDigest&) = default;
};

}  // namespace quorvel
