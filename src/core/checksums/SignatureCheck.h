// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QList>
#include <QStringList>

#include <optional>

namespace quorvel {

// What an OpenPGP signature over a checksum file says.
struct SignatureVerdict {
  enum class Kind {
    good,        // made by `signer`'s key, which the system holds
    bad,         // the file isn't what was signed (changed, or damaged), or the signature is no signature
    unknownKey,  // made by a key the system doesn't hold (`signer`: its key ID)
    expiredKey,  // good, by `signer`'s key that has expired (or the signature has)
    revokedKey,  // made by `signer`'s key, which its owner revoked: usually a compromise
    unchecked,   // no signature tool
  };
  Kind kind = Kind::unchecked;
  QString signer;  // the key's user ID, less its mail address

  friend bool operator==(const SignatureVerdict&, const SignatureVerdict&) = default;
};

// "good", "bad", "unknownKey", "expiredKey", "revokedKey", "unchecked": the log's words.
QString toText(SignatureVerdict::Kind kind);

// The signature disowns the list: it was changed after signing, or signed
// with a revoked key. Nothing it lists can be believed.
inline bool disowns(const SignatureVerdict& verdict) {
  return verdict.kind == SignatureVerdict::Kind::bad || verdict.kind == SignatureVerdict::Kind::revokedKey;
}

// The verdict from gpgv's machine-readable status lines (--status-fd).
SignatureVerdict parseSignatureStatus(QByteArrayView status);

// A clearsigned message's verdict and the text its signature covers.
struct SignedText {
  SignatureVerdict signature;
  // As the signature tool read it out of the message: the only text to take
  // the publisher's word from. Without the tool, the message's own signed
  // part (its verdict then is `unchecked`).
  QByteArray text;

  friend bool operator==(const SignedText&, const SignedText&) = default;
};

// Checks the clearsigned `message` with the platform's signature tool
// against the keyrings the platform's locations name. Blocks.
SignedText checkClearsigned(const QByteArray& message);

// Checks the detached `signature` over `text`. Both are the bytes as read
// once, so the file can't change between the check and what is read of it.
// Blocks.
SignatureVerdict checkDetached(const QByteArray& text, const QByteArray& signature);

// The same against only `keyrings` (binary OpenPGP keyrings, as bundled
// beside the catalogue), good only where the key that made the signature is
// one of `pins` (primary-key fingerprints, 40 upper-case hex digits); any
// other key's is `unknownKey`. Blocks.
SignatureVerdict checkDetached(const QByteArray& text, const QByteArray& signature, const QList<QByteArray>& keyrings,
                               const QStringList& pins);
SignedText checkClearsigned(const QByteArray& message, const QList<QByteArray>& keyrings, const QStringList& pins);

// The primary key that made a good signature, from gpgv's VALIDSIG line;
// absent where none (or several keys) did.
std::optional<QString> signingFingerprint(QByteArrayView status);

// A good `verdict` from the tool's `status` stands only for a key pinned:
// another key's good signature is no key Quorvel knows (Arch's keyring alone
// holds some 160).
SignatureVerdict pinnedVerdict(const SignatureVerdict& verdict, QByteArrayView status, const QStringList& pins);

// An ASCII-armoured public key block's bytes, which gpgv takes as a keyring.
std::optional<QByteArray> dearmored(QByteArrayView armored);

}  // namespace quorvel
