// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quorvel::fakes {

// UEFI boot loaders from Debian's packages, and ones made from them with
// Debian's tools (grub-mkimage, sbsign, sbattach, openssl): made once, on
// first use, in a folder of their own.
struct EfiLoaders {
  QByteArray shim;  // shimx64.efi.signed: Microsoft's 2011 and 2023 CAs; vendor "Debian Secure Boot CA"
  QByteArray unsignedShim;  // shim-unsigned's shimx64.efi
  QByteArray throwawayShim;  // that shim signed by a throwaway key only
  QByteArray grub;  // grubx64.efi.signed: "Debian Secure Boot Signer 2022 - grub2"
  QByteArray strippedGrub;  // that grub with its signature removed by sbattach
  QByteArray unsignedGrub;  // made by grub-mkimage, never signed
  QByteArray throwawayGrub;  // grub-mkimage's, signed by the throwaway key
  QByteArray fallback;  // fbx64.efi.signed (Debian's)
  QByteArray unsignedFallback;  // shim-unsigned's fbx64.efi
  QByteArray ia32Grub;  // grub-mkimage's i386-efi image (PE32), signed by the throwaway key
  QByteArray throwawayDer;  // the throwaway key's certificate ("CN=Throwaway test key"), DER
  QByteArray throwawaySignatureList;  // cert-to-efi-sig-list's EFI signature list of it
  QByteArray plainSignedData;  // a PKCS#7 SignedData of plain data (openssl cms), no Authenticode
  std::shared_ptr<QTemporaryDir> folder;  // where they were made; it holds the throwaway key
  QString error;  // what failed while making them; empty when all are there
};

const EfiLoaders& efiLoaders();

// A certificate for `subject` ("/O=Example/CN=Some CA"), DER, self-signed by
// the throwaway key; empty if openssl failed.
QByteArray throwawayCertificate(const QString& subject);

}  // namespace quorvel::fakes
