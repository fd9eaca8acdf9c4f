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

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvel {

// SHA-256 on a thread of its own, one block at a time, so that hashing a
// block overlaps reading and writing the next. The caller alternates two
// buffers: once `add` returns, the block before this one has been hashed
// and its buffer may be reused.
class BackgroundSha256 {
public:
  BackgroundSha256();
  ~BackgroundSha256();
  BackgroundSha256(const BackgroundSha256&) = delete;
  BackgroundSha256& operator=(const BackgroundSha256&) = delete;

  void add(const char* bytes, qint64 count);
  // The digest of everything added since the last `finish`; starts anew.
  QByteArray finish();

private:
  void waitForBlock(std::unique_lock<std::mutex>& held);
  void work();

  std::mutex lock;
  std::condition_variable changed;
  const char* block = nullptr;  // handed over, not yet hashed
  qint64 blockCount = 0;
  bool stopping = false;
  std::unique_ptr<Sha256> digest = std::make_unique<Sha256>();
  std::thread worker;
};

}  // namespace quorvel
