// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <memory>

namespace quorvel {

// A running SHA-256 digest (OpenSSL EVP: uses the CPU's SHA extensions).
class Sha256 {
public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void add(const char* bytes, qint64 count);
  // The 32-byte digest; the object is spent afterwards.
  QByteArray finish();

private:
  struct Context;
  std::unique_ptr<Context> context;
};

}  // namespace quorvel
