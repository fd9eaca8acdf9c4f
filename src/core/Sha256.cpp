#include "core/Sha256.h"

#include <openssl/evp.h>

namespace quorvel {

struct Sha256::Context {
  EVP_MD_CTX* evp = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(evp); }
};

Sha256::Sha256() : context(std::make_unique<Context>()) { EVP_DigestInit_ex(context->evp, EVP_sha256(), nullptr); }

Sha256::~Sha256() = default;

void Sha256::add(const char* bytes, qint64 count) {
  if (count > 0) EVP_DigestUpdate(context->evp, bytes, static_cast<size_t>(count));
}

QByteArray Sha256::finish() {
  QByteArray digest(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  EVP_DigestFinal_ex(context->evp, reinterpret_cast<unsigned char*>(digest.data()), &length);
  digest.truncate(static_cast<qsizetype>(length));
  return digest;
}

}  // namespace quorvel

namespace quorvel {

BackgroundSha256::BackgroundSha256() : worker([this] { work(); }) {}

BackgroundSha256::~BackgroundSha256() {
  {
    std::unique_lock held(lock);
    waitForBlock(held);
    stopping = true;
  }
  changed.notify_all();
  worker.join();
}

void BackgroundSha256::waitForBlock(std::unique_lock<std::mutex>& held) {
  changed.wait(held, [this] { return block == nullptr; });
}

void BackgroundSha256::add(const char* bytes, qint64 count) {
  if (count <= 0) return;
  {
    std::unique_lock held(lock);
    waitForBlock(held);
    block = bytes;
    blockCount = count;
  }
  changed.notify_all();
}

QByteArray BackgroundSha256::finish() {
  std::unique_lock held(lock);
  waitForBlock(held);
  const QByteArray result = digest->finish();
  digest = std::make_unique<Sha256>();
  return result;
}

void BackgroundSha256::work() {
  std::unique_lock held(lock);
  for (;;) {
    changed.wait(held, [this] { return block != nullptr || stopping; });
    if (block == nullptr) return;
    const char* bytes = block;
    const qint64 count = blockCount;
    Sha256* target = digest.get();
    held.unlock();
    target->add(bytes, count);
    held.lock();
    block = nullptr;
    changed.notify_all();
  }
}

}  // namespace quorvel
