// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Sha256.h"

#include <openssl/evp.h>

namespace quorvel {

struct Sha256::Context {
  EVP_MD_CTX* evp = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(evp); }
};

Sha256::Sha256() : context(std::make_unique<Context>()) { EVP_DigestInit_ex(context->evp, EVP_sha256(), nullptr); }

// Defined here because unique_ptr needs the complete Context to delete it.
Sha256::~Sha256() = default;

void Sha256::add(const char* bytes, qint64 count) {
  // A negative count cast to size_t would turn into a huge length.
  if (count > 0) EVP_DigestUpdate(context->evp, bytes, static_cast<size_t>(count));
}

QByteArray Sha256::finish() {
  // Sized for the largest digest EVP can give, then cut to the 32 bytes SHA-256 yields.
  QByteArray digest(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  EVP_DigestFinal_ex(context->evp, reinterpret_cast<unsigned char*>(digest.data()), &length);
  digest.truncate(static_cast<qsizetype>(length));
  return digest;
}

}  // namespace quorvel
