// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

// A publisher's detached signature over the image itself (Arch's), with the
// only keys that may have made it.
struct ImageSignature {
  QString name;                // the signature file's ("archlinux-….iso.sig")
  QByteArray signature;        // its bytes, as fetched once
  QList<QByteArray> keyrings;  // binary OpenPGP keyrings
  QStringList pins;            // primary-key fingerprints, 40 upper-case hex digits

  friend bool operator==(const ImageSignature&, const ImageSignature&) = default;
};

}  // namespace quorvel
