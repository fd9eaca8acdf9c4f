// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/SignerNames.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <limits>
#include <memory>

namespace quorvel {

namespace {

struct FreePkcs7 {
  void operator()(PKCS7* blob) const { PKCS7_free(blob); }
};
struct FreeX509 {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct FreeName {
  void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};
struct FreeBio {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using NamePointer = std::unique_ptr<X509_NAME, FreeName>;

// SpcIndirectDataContent: what Authenticode signs (the image's digest).
constexpr char indirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";

bool fitsLong(QByteArrayView bytes) {
  return !bytes.isEmpty() && bytes.size() <= std::numeric_limits<long>::max();
}

const unsigned char* start(QByteArrayView bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

QByteArray der(const X509_NAME* name) {
  unsigned char* out = nullptr;
  const int length = name ? i2d_X509_NAME(name, &out) : -1;
  if (length <= 0) return {};
  QByteArray bytes(reinterpret_cast<const char*>(out), length);
  OPENSSL_free(out);
  return bytes;
}

NamePointer decodeName(QByteArrayView name) {
  if (!fitsLong(name)) return nullptr;
  const unsigned char* cursor = start(name);
  return NamePointer(d2i_X509_NAME(nullptr, &cursor, long(name.size())));
}

bool isIndirectData(const PKCS7* blob) {
  const PKCS7* content = blob->d.sign ? blob->d.sign->contents : nullptr;
  if (!content || !content->type) return false;
  char oid[64] = {};
  return OBJ_obj2txt(oid, sizeof oid, content->type, 1) > 0 && qstrcmp(oid, indirectDataOid) == 0;
}

// A certificate of `certificates` whose subject is `name` and which isn't
// its own issuer (a root ends the chain).
X509* issuedTo(STACK_OF(X509)* certificates, const X509_NAME* name) {
  for (int index = 0; index < sk_X509_num(certificates); ++index) {
    X509* certificate = sk_X509_value(certificates, index);
    if (X509_NAME_cmp(X509_get_subject_name(certificate), name) == 0 &&
        X509_NAME_cmp(X509_get_issuer_name(certificate), name) != 0)
      return certificate;
  }
  return nullptr;
}

}  // namespace

std::vector<Signer> signersOf(QByteArrayView signedData) {
  if (!fitsLong(signedData)) return {};
  const unsigned char* cursor = start(signedData);
  const std::unique_ptr<PKCS7, FreePkcs7> blob(d2i_PKCS7(nullptr, &cursor, long(signedData.size())));
  if (!blob || !PKCS7_type_is_signed(blob.get()) || !isIndirectData(blob.get())) return {};
  STACK_OF(X509)* certificates = blob->d.sign->cert;
  STACK_OF(PKCS7_SIGNER_INFO)* infos = blob->d.sign->signer_info;
  std::vector<Signer> signers;
  for (int index = 0; index < sk_PKCS7_SIGNER_INFO_num(infos); ++index) {
    const PKCS7_SIGNER_INFO* info = sk_PKCS7_SIGNER_INFO_value(infos, index);
    if (!info || !info->issuer_and_serial || !info->issuer_and_serial->issuer) continue;
    const X509_NAME* issuer = info->issuer_and_serial->issuer;
    Signer signer;
    signer.issuer = der(issuer);
    if (certificates) {
      if (const X509* own = X509_find_by_issuer_and_serial(certificates, issuer, info->issuer_and_serial->serial)) {
        signer.subject = der(X509_get_subject_name(own));
        signer.chain.push_back(signer.subject);
      }
    }
    signer.chain.push_back(signer.issuer);
    // Each step takes another certificate of the blob: no more steps than it has.
    const X509_NAME* above = issuer;
    for (int step = 0; certificates && step < sk_X509_num(certificates); ++step) {
      const X509* next = issuedTo(certificates, above);
      if (!next) break;
      above = X509_get_issuer_name(next);
      signer.chain.push_back(der(above));
    }
    signers.push_back(std::move(signer));
  }
  return signers;
}

std::optional<QByteArray> certificateSubject(QByteArrayView certificate) {
  if (!fitsLong(certificate)) return std::nullopt;
  const unsigned char* cursor = start(certificate);
  const std::unique_ptr<X509, FreeX509> decoded(d2i_X509(nullptr, &cursor, long(certificate.size())));
  if (!decoded) return std::nullopt;
  QByteArray subject = der(X509_get_subject_name(decoded.get()));
  if (subject.isEmpty()) return std::nullopt;
  return subject;
}

bool sameName(QByteArrayView a, QByteArrayView b) {
  const NamePointer first = decodeName(a);
  const NamePointer second = decodeName(b);
  return first && second && X509_NAME_cmp(first.get(), second.get()) == 0;
}

std::optional<QString> nameField(QByteArrayView name, NameField field) {
  const NamePointer decoded = decodeName(name);
  if (!decoded) return std::nullopt;
  const int nid = field == NameField::commonName ? NID_commonName : NID_organizationName;
  const int index = X509_NAME_get_index_by_NID(decoded.get(), nid, -1);
  if (index < 0) return std::nullopt;
  unsigned char* text = nullptr;
  const int length = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(decoded.get(), index)));
  if (length < 0) return std::nullopt;
  QString value = QString::fromUtf8(reinterpret_cast<const char*>(text), length);
  OPENSSL_free(text);
  return value;
}

QString nameText(QByteArrayView name) {
  const NamePointer decoded = decodeName(name);
  const std::unique_ptr<BIO, FreeBio> out(BIO_new(BIO_s_mem()));
  if (!decoded || !out || X509_NAME_print_ex(out.get(), decoded.get(), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
    return {};
  char* text = nullptr;
  const long length = BIO_get_mem_data(out.get(), &text);
  return length > 0 ? QString::fromUtf8(text, qsizetype(length)) : QString();
}

}  // namespace quorvel
