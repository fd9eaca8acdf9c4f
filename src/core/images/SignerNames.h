// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

// Who signed an Authenticode signature, by the X.509 names (each DER-encoded
// as in the certificates; compare them with sameName) its blob carries.
// Nothing here checks a signature's mathematics: only who claims to have signed.
struct Signer {
  QByteArray issuer;   // the SignerInfo's issuerAndSerialNumber
  QByteArray subject;  // the signing certificate's, empty when the blob doesn't carry it
  // The names a certificate store can trust it by, nearest first: its
  // subject (where known), its issuer, and up through the blob's certificates
  // each one's issuer in turn (firmware accepts a chain ending at any
  // certificate it holds).
  std::vector<QByteArray> chain;

  friend bool operator==(const Signer&, const Signer&) = default;
};

// The signers of an Authenticode PKCS#7 SignedData blob (content type
// SpcIndirectDataContent); none when it is anything else or damaged.
std::vector<Signer> signersOf(QByteArrayView signedData);

// The subject of the DER X.509 certificate `certificate`, or absent.
std::optional<QByteArray> certificateSubject(QByteArrayView certificate);

enum class NameField { commonName, organization };

// The first `field` of the DER name `name`, as text; absent where it has none.
std::optional<QString> nameField(QByteArrayView name, NameField field);

// Whether the DER names `a` and `b` are one name as X.509 compares them
// (canonical forms: case and string types aside), as firmware builds chains.
bool sameName(QByteArrayView a, QByteArrayView b);

// `name` in one line ("CN=Debian Secure Boot CA"), for logs and tests; empty if it isn't one.
QString nameText(QByteArrayView name);

}  // namespace quorvel
