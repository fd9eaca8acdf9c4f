// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/checksums/RunningDigest.h"

#include <openssl/evp.h>

namespace quorvel {

// Keeps one OpenSSL digest context for the object's whole life: the constructor starts it, each
// add feeds it the next bytes, and finish closes it, after which nothing may be added.
struct RunningDigest::Context {
  EVP_MD_CTX* evp = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(evp); }
};

RunningDigest::RunningDigest(DigestAlgorithm algorithm) : context(std::make_unique<Context>()) {
  EVP_DigestInit_ex(context->evp, algorithm == DigestAlgorithm::sha512 ? EVP_sha512() : EVP_sha256(), nullptr);
}

// Defined here, where Context is complete, because unique_ptr must delete it.
RunningDigest::~RunningDigest() = default;

void RunningDigest::add(const char* bytes, qint64 count) {
  if (count > 0) EVP_DigestUpdate(context->evp, bytes, static_cast<size_t>(count));
}

QByteArray RunningDigest::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context->evp, digest, &length);
  return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

}  // namespace quorvel
