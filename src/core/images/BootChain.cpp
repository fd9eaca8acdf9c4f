// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/BootChain.h"

#include "core/images/LittleEndian.h"
#include "core/images/SignerNames.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace quorvel {

namespace {

// The authorities firmware's db holds for boot loaders, by common name; each
// new one so far has carried its year ("… UEFI CA 2011").
constexpr std::array certificateNames{"Microsoft Corporation UEFI CA", "Microsoft UEFI CA 2023",
                                      "Microsoft Windows Production PCA"};

// EFI_CERT_X509_GUID as it lies in memory.
constexpr char x509Guid[] = "\xa1\x59\xc0\xa5\xe4\x94\xa7\x4a\x87\xb5\xab\x15\x5c\x2b\xf0\x72";
constexpr qint64 guidSize = 16;
constexpr qint64 signatureListHeader = guidSize + 12;

// The certificates of a run of EFI_SIGNATURE_LISTs; other kinds of entry
// (hashes) are passed over, and a list that doesn't fit ends the run.
std::vector<QByteArray> signatureListCertificates(QByteArrayView lists) {
  std::vector<QByteArray> certificates;
  qint64 position = 0;
  while (lists.size() - position >= signatureListHeader) {
    const qint64 listSize = qint64(littleEndian(lists, position + guidSize, 4));
    const qint64 headerSize = qint64(littleEndian(lists, position + guidSize + 4, 4));
    const qint64 entrySize = qint64(littleEndian(lists, position + guidSize + 8, 4));
    if (listSize < signatureListHeader || listSize > lists.size() - position || headerSize > listSize - signatureListHeader ||
        entrySize <= guidSize)
      break;
    if (lists.sliced(position, guidSize) == QByteArrayView(x509Guid, guidSize)) {
      const qint64 end = position + listSize;
      for (qint64 entry = position + signatureListHeader + headerSize; entrySize <= end - entry; entry += entrySize)
        certificates.push_back(lists.sliced(entry + guidSize, entrySize - guidSize).toByteArray());
    }
    position += listSize;
  }
  return certificates;
}

// The UTF-16LE strings of `file` that follow `prefix` and name an .efi file
// without a folder, in the order they lie.
QStringList efiNamesAfter(QByteArrayView file, const QString& prefix) {
  const QByteArray needle(reinterpret_cast<const char*>(prefix.utf16()), prefix.size() * 2);
  static const QRegularExpression efiName(QStringLiteral("^[A-Za-z0-9_.-]{1,60}\\.efi$"),
                                          QRegularExpression::CaseInsensitiveOption);
  QStringList names;
  for (qsizetype at = file.indexOf(needle); at >= 0; at = file.indexOf(needle, at + 2)) {
    QString name;
    for (qsizetype position = at + needle.size(); position + 1 < file.size() && name.size() <= 64; position += 2) {
      const char16_t unit = char16_t(quint8(file[position]) | quint8(file[position + 1]) << 8);
      if (unit == 0) break;
      name.append(QChar(unit));
    }
    if (efiName.match(name).hasMatch()) names.append(name);
  }
  return names;
}

QString architectureSuffix(quint16 machine) {
  switch (machine) {
    case PeFile::ia32: return QStringLiteral("ia32");
    case PeFile::arm: return QStringLiteral("arm");
    case PeFile::aarch64: return QStringLiteral("aa64");
    case PeFile::riscv64: return QStringLiteral("riscv64");
    case PeFile::loongarch64: return QStringLiteral("loongarch64");
    default: return QStringLiteral("x64");
  }
}

// Whether a PKCS#7 signature of `image` has a signer `trusted` takes by a
// name on its chain, as firmware and shim take any one trusted signature.
template <typename Trusted>
bool signedBy(QByteArrayView file, const PeFile& image, const Trusted& trusted) {
  for (const PeCertificate& certificate : image.certificates) {
    if (certificate.revision != PeCertificate::revision2 || certificate.type != PeCertificate::pkcs7SignedData) continue;
    for (const Signer& signer : signersOf(certificate.content.in(file))) {
      if (std::any_of(signer.chain.begin(), signer.chain.end(), trusted)) return true;
    }
  }
  return false;
}

}  // namespace

bool isMicrosoftUefiCa(QByteArrayView name) {
  if (nameField(name, NameField::organization) != QStringLiteral("Microsoft Corporation")) return false;
  const std::optional<QString> common = nameField(name, NameField::commonName);
  if (!common) return false;
  static const QRegularExpression year(QStringLiteral("^ [0-9]{4}$"));
  for (const char* known : certificateNames) {
    const QLatin1String prefix(known);
    if (*common == prefix || (common->startsWith(prefix) && year.match(common->sliced(prefix.size())).hasMatch()))
      return true;
  }
  return false;
}

std::vector<QByteArray> shimVendorSubjects(QByteArrayView vendorCertSection) {
  // struct cert_table { authorized size, deauthorized size, authorized
  // offset, deauthorized offset }, the offsets from the section's start.
  const qint64 size = qint64(littleEndian(vendorCertSection, 0, 4));
  const qint64 offset = qint64(littleEndian(vendorCertSection, 8, 4));
  if (vendorCertSection.size() < 16 || size == 0 || offset > vendorCertSection.size() ||
      size > vendorCertSection.size() - offset)
    return {};
  const QByteArrayView authorized = vendorCertSection.sliced(offset, size);
  std::vector<QByteArray> subjects;
  if (const auto subject = certificateSubject(authorized)) {
    subjects.push_back(*subject);
    return subjects;
  }
  for (const QByteArray& certificate : signatureListCertificates(authorized)) {
    if (const auto subject = certificateSubject(certificate)) subjects.push_back(*subject);
  }
  return subjects;
}

bool isShim(QByteArrayView file, const PeFile& image) {
  if (image.section(".vendor_cert")) return true;
  // CSV lines "component,generation,vendor,…"; the first line is SBAT's own.
  const PeSection* sbat = image.section(".sbat");
  if (!sbat) return false;
  const QByteArrayView text = sbat->data.in(file);
  return text.startsWith("shim,") || text.contains("\nshim,");
}

ShimStages shimStages(QByteArrayView shim, const PeFile& image) {
  const QString suffix = architectureSuffix(image.machine);
  // DEFAULT_LOADER is written with a doubled backslash ("\\grubx64.efi"),
  // the fallback by its path in the removable-media folder.
  const QStringList loaders = efiNamesAfter(shim, QStringLiteral("\\\\"));
  const QStringList fallbacks = efiNamesAfter(shim, QStringLiteral("\\EFI\\BOOT\\"));
  return {loaders.isEmpty() ? QStringLiteral("grub%1.efi").arg(suffix) : loaders.first(),
          fallbacks.isEmpty() ? QStringLiteral("fb%1.efi").arg(suffix) : fallbacks.first()};
}

BootChain readBootChain(QByteArrayView firstStage, const FolderFile& beside) {
  const std::optional<PeFile> image = PeFile::read(firstStage);
  if (!image) return {ChainVerdict::notLoader, {}};
  if (!signedBy(firstStage, *image, isMicrosoftUefiCa)) return {ChainVerdict::firstStageUnsigned, {}};
  if (!isShim(firstStage, *image)) return {ChainVerdict::signedChain, {}};

  // A shim whose certificates can't be read trusts only Microsoft's.
  const PeSection* vendor = image->section(".vendor_cert");
  const std::vector<QByteArray> subjects =
      vendor ? shimVendorSubjects(vendor->data.in(firstStage)) : std::vector<QByteArray>();
  const ShimStages stages = shimStages(firstStage, *image);
  // Started as efi/boot/boot*.efi, shim hands over to its fallback when that
  // lies beside it, and to its default loader otherwise.
  QString name = stages.fallback;
  std::optional<QByteArray> next = beside ? beside(name) : std::nullopt;
  if (!next) {
    name = stages.loader;
    next = beside ? beside(name) : std::nullopt;
  }
  if (!next) return {ChainVerdict::nextStageMissing, name};
  const auto trusted = [&subjects](const QByteArray& signerName) {
    return isMicrosoftUefiCa(signerName) || std::any_of(subjects.begin(), subjects.end(), [&](const QByteArray& subject) {
             return sameName(subject, signerName);
           });
  };
  const std::optional<PeFile> nextImage = PeFile::read(*next);
  if (!nextImage || !signedBy(*next, *nextImage, trusted)) return {ChainVerdict::nextStageUnsigned, name};
  return {ChainVerdict::signedChain, name};
}

}  // namespace quorvel
