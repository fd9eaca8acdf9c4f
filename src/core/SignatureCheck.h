// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace quorvel {

// What an OpenPGP signature over a checksum file says.
struct SignatureVerdict {
  enum class Kind {
    good,        // made by `signer`'s key, which the system holds
    bad,         // the file isn't what was signed: changed, or damaged
    unknownKey,  // made by a key the system doesn't hold (`signer`: its key ID)
    expiredKey,  // good, by `signer`'s key that has expired or been revoked
    unchecked,   // no signature tool, or it couldn't say
  };
  Kind kind = Kind::unchecked;
  QString signer;  // the key's user ID, less its mail address

  friend bool operator==(const SignatureVerdict&, const SignatureVerdict&) = default;
};

// The verdict from gpgv's machine-readable status lines (--status-fd).
SignatureVerdict parseSignatureStatus(QByteArrayView status);

// Checks `signature` (a detached one; empty: `file` is clearsigned) over
// `file` with the platform's signature tool against the keyrings the
// platform's locations name. Blocks.
SignatureVerdict checkSignature(const QString& file, const QString& signature);

}  // namespace quorvel
