// SPDX-License-Identifier: GPL-3.0-or-later
#include "EfiLoaders.h"

#include "core/system/ToolRunner.h"

#include <QFile>
#include <QTemporaryDir>

namespace quorvel::fakes {

namespace {

// Gathers boot loaders as bytes: installed ones are read as they are, others are built, signed or
// stripped by command line tools in a temporary folder. The steps in make() run in order, since
// later ones use files that earlier ones left there. They share one error string and carry on
// after a failure. efiLoaders() makes the set once, and throwawayCertificate() goes back to its
// folder for the key.
QByteArray contents(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error.isEmpty()) error = "can't read " + path;
    return {};
  }
  return file.readAll();
}

void run(const QString& tool, const QStringList& arguments, QString& error) {
  const ToolOutput output = runTool(tool, arguments);
  // Only the first failure is kept, as those after it may merely follow from its missing output.
  if (output.code != 0 && error.isEmpty()) error = tool + " " + arguments.join(' ') + ": " + output.text();
}

EfiLoaders make() {
  EfiLoaders made;
  QString& error = made.error;
  // The folder is deleted with its QTemporaryDir, so sharing ownership keeps key.pem on disk for
  // as long as any copy of the struct lives.
  made.folder = std::make_shared<QTemporaryDir>();
  const QTemporaryDir& folder = *made.folder;
  const auto at = [&folder](const char* name) { return folder.filePath(QLatin1String(name)); };
  const QString shimFolder = QStringLiteral("/usr/lib/shim/");
  made.shim = contents(shimFolder + "shimx64.efi.signed", error);
  made.unsignedShim = contents(shimFolder + "shimx64.efi", error);
  made.fallback = contents(shimFolder + "fbx64.efi.signed", error);
  made.unsignedFallback = contents(shimFolder + "fbx64.efi", error);
  const QString grub = QStringLiteral("/usr/lib/grub/x86_64-efi-signed/grubx64.efi.signed");
  made.grub = contents(grub, error);

  // Comes before all signing below, which needs this key and certificate; -nodes leaves the key
  // without a passphrase, so no tool stops to ask for one.
  run("/usr/bin/openssl", {"req", "-new", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj",
                           "/CN=Throwaway test key", "-keyout", at("key.pem"), "-out", at("cert.pem")}, error);
  run("/usr/bin/openssl", {"x509", "-in", at("cert.pem"), "-outform", "DER", "-out", at("cert.der")}, error);
  made.throwawayDer = contents(at("cert.der"), error);
  run("/usr/bin/cert-to-efi-sig-list", {at("cert.pem"), at("cert.esl")}, error);
  made.throwawaySignatureList = contents(at("cert.esl"), error);
  const auto sign = [&](const QString& input, const char* output) {
    run("/usr/bin/sbsign", {"--key", at("key.pem"), "--cert", at("cert.pem"), "--output", at(output), input}, error);
    return contents(at(output), error);
  };
  // The certificate serves only as some content to sign; -nodetach puts it inside the SignedData,
  // and -binary keeps its bytes from being converted as text.
  run("/usr/bin/openssl", {"cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-in", at("cert.der"), "-signer",
                           at("cert.pem"), "-inkey", at("key.pem"), "-out", at("plain.p7")}, error);
  made.plainSignedData = contents(at("plain.p7"), error);
  made.throwawayShim = sign(shimFolder + "shimx64.efi", "shim-throwaway.efi");

  run("/usr/bin/grub-mkimage", {"-O", "x86_64-efi", "-p", "/EFI/BOOT", "-o", at("grub-unsigned.efi")}, error);
  made.unsignedGrub = contents(at("grub-unsigned.efi"), error);
  made.throwawayGrub = sign(at("grub-unsigned.efi"), "grub-throwaway.efi");
  run("/usr/bin/grub-mkimage", {"-O", "i386-efi", "-p", "/EFI/BOOT", "-o", at("grub-ia32.efi")}, error);
  made.ia32Grub = sign(at("grub-ia32.efi"), "grub-ia32-throwaway.efi");

  // sbattach changes the file it is given, so it gets a copy and the installed grub stays as it
  // was.
  QFile::copy(grub, at("grub-stripped.efi"));
  run("/usr/bin/sbattach", {"--remove", at("grub-stripped.efi")}, error);
  made.strippedGrub = contents(at("grub-stripped.efi"), error);
  return made;
}

}  // namespace

const EfiLoaders& efiLoaders() {
  // Made on the first call, even if several threads make it at once; a failed attempt isn't
  // repeated, so its error stays for later callers too.
  static const EfiLoaders loaders = make();
  return loaders;
}

QByteArray throwawayCertificate(const QString& subject) {
  const EfiLoaders& loaders = efiLoaders();
  const QString key = loaders.folder->filePath("key.pem");
  const QString out = loaders.folder->filePath("named.der");
  QString error;
  run("/usr/bin/openssl", {"req", "-new", "-x509", "-key", key, "-days", "30", "-subj", subject, "-outform", "DER", "-out", out},
      error);
  // Each call writes to the same named.der, so after a failure the file may still hold an earlier
  // subject's certificate and isn't read.
  return error.isEmpty() ? contents(out, error) : QByteArray();
}

}  // namespace quorvel::fakes
