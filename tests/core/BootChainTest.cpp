// SPDX-License-Identifier: GPL-3.0-or-later
// UEFI boot chains judged as firmware and shim take them, on Debian's shim
// and GRUB, on loaders made by grub-mkimage and signed, or stripped, by
// sbsigntool, and on damaged copies.
#include "core/images/BootChain.h"
#include "core/images/PeFile.h"
#include "core/images/SignerNames.h"

#include "EfiLoaders.h"

#include <QMap>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace quorvel;
using Verdict = ChainVerdict;

namespace {

const fakes::EfiLoaders& loaders() {
  const fakes::EfiLoaders& made = fakes::efiLoaders();
  EXPECT_EQ(made.error, QString());
  return made;
}

// `shim` with its .vendor_cert section holding `authorized` (shim's cert_table, then the bytes).
QByteArray withVendorCertificate(QByteArray shim, const QByteArray& authorized) {
  const auto image = PeFile::read(shim);
  const PeSection* section = image ? image->section(".vendor_cert") : nullptr;
  if (!section || authorized.size() + 16 > section->data.size) return {};
  QByteArray table(section->data.size, '\0');
  qToLittleEndian<quint32>(quint32(authorized.size()), table.data());
  qToLittleEndian<quint32>(16, table.data() + 8);
  qToLittleEndian<quint32>(quint32(16 + authorized.size()), table.data() + 12);
  table.replace(16, authorized.size(), authorized);
  shim.replace(section->data.offset, table.size(), table);
  return shim;
}

std::string text(const BootChain& chain) {
  return std::to_string(int(chain.verdict)) + " " + chain.nextStage.toStdString();
}

}  // namespace

TEST(BootChain, ReadAsFirmwareAndShimReadIt) {
  const auto& made = loaders();
  QByteArray truncatedShim = made.shim.first(made.shim.size() / 2);
  QByteArray lostNames = made.shim;
  qToLittleEndian<quint32>(0xffffff00, lostNames.data() + qFromLittleEndian<quint32>(lostNames.constData() + 0x3c) + 12);
  const QByteArray throwawayVendor = withVendorCertificate(made.shim, made.throwawayDer);
  const QByteArray listVendor = withVendorCertificate(made.shim, made.throwawaySignatureList);
  const QByteArray noVendor = withVendorCertificate(made.shim, {});
  ASSERT_FALSE(throwawayVendor.isEmpty() || listVendor.isEmpty() || noVendor.isEmpty());
  const QByteArray grub = made.grub;

  const struct {
    const char* what;
    QByteArray firstStage;
    QMap<QString, QByteArray> beside;
    BootChain expected;
  } cases[] = {
      {"Debian's shim and GRUB", made.shim, {{"grubx64.efi", grub}}, {Verdict::signedChain, "grubx64.efi"}},
      {"a next stage Microsoft signed", made.shim, {{"grubx64.efi", made.shim}}, {Verdict::signedChain, "grubx64.efi"}},
      {"a GRUB never signed", made.shim, {{"grubx64.efi", made.unsignedGrub}}, {Verdict::nextStageUnsigned, "grubx64.efi"}},
      {"a GRUB stripped of its signature", made.shim, {{"grubx64.efi", made.strippedGrub}},
       {Verdict::nextStageUnsigned, "grubx64.efi"}},
      {"a GRUB signed by a throwaway key", made.shim, {{"grubx64.efi", made.throwawayGrub}},
       {Verdict::nextStageUnsigned, "grubx64.efi"}},
      {"a next stage that's no PE file", made.shim, {{"grubx64.efi", "MZ grub"}}, {Verdict::nextStageUnsigned, "grubx64.efi"}},
      {"a next stage cut short", made.shim, {{"grubx64.efi", grub.first(grub.size() - 100)}},
       {Verdict::nextStageUnsigned, "grubx64.efi"}},
      {"no next stage", made.shim, {}, {Verdict::nextStageMissing, "grubx64.efi"}},
      {"only MokManager beside it", made.shim, {{"mmx64.efi", made.fallback}}, {Verdict::nextStageMissing, "grubx64.efi"}},
      // Started from efi/boot, shim runs its fallback when it is there.
      {"Debian's fallback", made.shim, {{"fbx64.efi", made.fallback}}, {Verdict::signedChain, "fbx64.efi"}},
      {"an unsigned fallback before a signed GRUB", made.shim, {{"fbx64.efi", made.unsignedFallback}, {"grubx64.efi", grub}},
       {Verdict::nextStageUnsigned, "fbx64.efi"}},
      // The vendor certificate decides, as DER or as an EFI signature list.
      {"a vendor certificate that signed the GRUB", throwawayVendor, {{"grubx64.efi", made.throwawayGrub}},
       {Verdict::signedChain, "grubx64.efi"}},
      {"a vendor certificate that didn't", throwawayVendor, {{"grubx64.efi", grub}}, {Verdict::nextStageUnsigned, "grubx64.efi"}},
      {"a vendor signature list that signed the GRUB", listVendor, {{"grubx64.efi", made.throwawayGrub}},
       {Verdict::signedChain, "grubx64.efi"}},
      {"a vendor signature list that didn't", listVendor, {{"grubx64.efi", grub}}, {Verdict::nextStageUnsigned, "grubx64.efi"}},
      {"no vendor certificate", noVendor, {{"grubx64.efi", grub}}, {Verdict::nextStageUnsigned, "grubx64.efi"}},
      // Still a shim by its SBAT line, but with no certificates to read.
      {"a shim whose section names are lost", lostNames, {{"grubx64.efi", grub}}, {Verdict::nextStageUnsigned, "grubx64.efi"}},
      {"a shim not signed", made.unsignedShim, {{"grubx64.efi", grub}}, {Verdict::firstStageUnsigned, ""}},
      {"a shim signed by a throwaway key only", made.throwawayShim, {{"grubx64.efi", grub}}, {Verdict::firstStageUnsigned, ""}},
      {"Debian's GRUB as the first stage", grub, {}, {Verdict::firstStageUnsigned, ""}},
      {"a GRUB never signed as the first stage", made.unsignedGrub, {}, {Verdict::firstStageUnsigned, ""}},
      {"a throwaway-signed GRUB as the first stage", made.throwawayGrub, {}, {Verdict::firstStageUnsigned, ""}},
      {"a shim cut in half", truncatedShim, {{"grubx64.efi", grub}}, {Verdict::firstStageUnsigned, ""}},
      {"a shim cut in its headers", made.shim.first(300), {{"grubx64.efi", grub}}, {Verdict::notLoader, ""}},
      {"text", "MZ Microsoft Corporation UEFI CA 2011 loader", {{"grubx64.efi", grub}}, {Verdict::notLoader, ""}},
      {"nothing", {}, {}, {Verdict::notLoader, ""}},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.what);
    QStringList asked;
    const auto beside = [&](const QString& name) -> std::optional<QByteArray> {
      asked.append(name);
      if (!example.beside.contains(name)) return std::nullopt;
      return example.beside.value(name);
    };
    EXPECT_EQ(text(readBootChain(example.firstStage, beside)), text(example.expected));
    EXPECT_LE(asked.size(), 2);
  }
}

TEST(BootChain, ShimsNameTheirNextStages) {
  const auto& made = loaders();
  const auto stagesOf = [](const QByteArray& file) {
    const auto image = PeFile::read(file);
    return image ? shimStages(file, *image) : ShimStages();
  };
  EXPECT_EQ(stagesOf(made.shim), (ShimStages{"grubx64.efi", "fbx64.efi"}));
  EXPECT_EQ(stagesOf(made.unsignedShim), (ShimStages{"grubx64.efi", "fbx64.efi"}));
  // Without the strings, by the architecture shim was built for.
  EXPECT_EQ(stagesOf(made.ia32Grub), (ShimStages{"grubia32.efi", "fbia32.efi"}));
  QByteArray arm = made.unsignedGrub;
  qToLittleEndian<quint16>(PeFile::aarch64, arm.data() + qFromLittleEndian<quint32>(arm.constData() + 0x3c) + 4);
  EXPECT_EQ(stagesOf(arm), (ShimStages{"grubaa64.efi", "fbaa64.efi"}));

  const std::pair<QByteArray, bool> files[] = {{made.shim, true},  {made.unsignedShim, true},  {made.fallback, true},
                                               {made.grub, false}, {made.unsignedGrub, false}, {made.ia32Grub, false}};
  for (const auto& [file, shim] : files) {
    const auto image = PeFile::read(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(isShim(file, *image), shim);
  }
}

TEST(BootChain, VendorCertificatesAsShimLaysThemOut) {
  const auto& made = loaders();
  const auto image = PeFile::read(made.shim);
  ASSERT_TRUE(image);
  const QByteArrayView section = image->section(".vendor_cert")->data.in(made.shim);
  const auto names = [](const std::vector<QByteArray>& subjects) {
    QStringList all;
    for (const QByteArray& subject : subjects) all.append(nameText(subject));
    return all;
  };
  EXPECT_EQ(names(shimVendorSubjects(section)), QStringList{"CN=Debian Secure Boot CA"});

  const auto table = [](quint32 size, quint32 offset, const QByteArray& data) {
    QByteArray bytes(16, '\0');
    qToLittleEndian<quint32>(size, bytes.data());
    qToLittleEndian<quint32>(offset, bytes.data() + 8);
    return bytes + data;
  };
  const QByteArray& der = made.throwawayDer;
  const QByteArray& list = made.throwawaySignatureList;
  QByteArray twoLists = list + list;
  const struct {
    const char* what;
    QByteArray section;
    QStringList subjects;
  } cases[] = {
      {"a DER certificate", table(der.size(), 16, der), {"CN=Throwaway test key"}},
      {"a signature list", table(list.size(), 16, list), {"CN=Throwaway test key"}},
      {"two signature lists", table(twoLists.size(), 16, twoLists), {"CN=Throwaway test key", "CN=Throwaway test key"}},
      {"a signature list cut short", table(list.size() - 1, 16, list.first(list.size() - 1)), {}},
      {"a list of another kind", table(list.size(), 16, QByteArray(16, '\x11') + list.sliced(16)), {}},
      {"a list of zero-sized entries",
       table(list.size(), 16, list.first(24) + QByteArray(4, '\0') + list.sliced(28)), {}},
      {"a list longer than the data", table(list.size(), 16, list.first(16) + QByteArray("\xff\xff\xff\x7f", 4) + list.sliced(20)), {}},
      {"nothing authorized", table(0, 16, der), {}},
      {"an offset past the end", table(der.size(), 0xfffffff0, der), {}},
      {"a size past the end", table(0xffffffff, 16, der), {}},
      {"garbage", table(64, 16, QByteArray(64, '\x30')), {}},
      {"a header cut short", QByteArray(12, '\0'), {}},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.what);
    EXPECT_EQ(names(shimVendorSubjects(example.section)), example.subjects);
  }
}

TEST(BootChain, MicrosoftsAuthoritiesByName) {
  const auto subject = [](const char* name) { return certificateSubject(fakes::throwawayCertificate(name)).value_or(""); };
  const struct {
    const char* name;
    bool microsoft;
  } cases[] = {
      {"/C=US/O=Microsoft Corporation/CN=Microsoft Corporation UEFI CA 2011", true},
      {"/C=US/O=Microsoft Corporation/CN=Microsoft UEFI CA 2023", true},
      {"/C=US/O=Microsoft Corporation/CN=Microsoft Windows Production PCA 2011", true},
      {"/O=Microsoft Corporation/CN=Microsoft Corporation UEFI CA", true},
      {"/CN=Microsoft Corporation UEFI CA 2011", false},
      {"/O=Example/CN=Microsoft Corporation UEFI CA 2011", false},
      {"/O=Microsoft Corporation/CN=Microsoft Corporation UEFI CA 2011 test", false},
      {"/O=Microsoft Corporation/CN=Microsoft Corporation UEFI CA 20111", false},
      {"/O=Microsoft Corporation/CN=Microsoft Windows UEFI Driver Publisher", false},
      {"/O=Microsoft Corporation/CN=Microsoft UEFI CA 2023 signer", false},
      {"/O=Microsoft Corporation/CN=Microsoft Corporation Third Party Marketplace Root", false},
      {"/CN=Debian Secure Boot CA", false},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.name);
    EXPECT_EQ(isMicrosoftUefiCa(subject(example.name)), example.microsoft);
  }
  EXPECT_FALSE(isMicrosoftUefiCa("garbage"));
}
