// SPDX-License-Identifier: GPL-3.0-or-later
// The PE reader and the signers' names on Debian's boot loaders, on ones
// made by grub-mkimage and signed or stripped by sbsigntool, and on damaged
// copies of them.
#include "core/images/BootChain.h"
#include "core/images/PeFile.h"
#include "core/images/SignerNames.h"

#include "EfiLoaders.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Runs PeFile::read, signersOf and the name functions over one shared set of boot loaders, whole
// and with header fields overwritten. read gives an image whose sections and certificates hold
// ranges, and a range's in() needs the bytes of the file it was read from. A certificate's bytes
// go to signersOf, whose raw names nameText turns into comparable strings. Damage is made on
// copies, so the shared loaders stay as built for the other tests. A failure to build them is
// reported in each test that fetches them.
const fakes::EfiLoaders& loaders() {
  const fakes::EfiLoaders& made = fakes::efiLoaders();
  EXPECT_EQ(made.error, QString());
  return made;
}

quint32 field(const QByteArray& file, qint64 offset) {
  return qFromLittleEndian<quint32>(file.constData() + offset);
}

// The file is taken by value and detaches when written, so the caller's bytes stay unchanged and
// calls can be nested to patch two fields. Width 2 keeps the low 16 bits of value; any other width
// writes four bytes.
QByteArray with(QByteArray file, qint64 offset, quint32 value, int width = 4) {
  if (width == 2) qToLittleEndian<quint16>(quint16(value), file.data() + offset);
  else qToLittleEndian<quint32>(value, file.data() + offset);
  return file;
}

// Where a PE32+ file's fields lie, from its own headers.
qint64 coff(const QByteArray& file) { return field(file, 0x3c) + 4; }
// The COFF header takes 20 bytes, the PE32+ optional header another 112 before its data
// directories, and the certificate table is number 4, counted from 0, at 8 bytes each: 164 past
// coff(). A PE32 file has 96 in place of 112, so this doesn't hold for ia32Grub.
qint64 certificateDirectory(const QByteArray& file) { return coff(file) + 20 + 112 + 4 * 8; }

QStringList texts(const std::vector<QByteArray>& names) {
  QStringList all;
  for (const QByteArray& name : names) all.append(nameText(name));
  return all;
}

}  // namespace

TEST(PeFile, ReadsDebiansAndMadeLoaders) {
  const auto& made = loaders();
  const struct {
    const char* what;
    QByteArray file;
    quint16 machine;
    bool pe32Plus;
    int certificates;
    const char* section;
  } cases[] = {
      {"Microsoft-signed shim", made.shim, PeFile::x64, true, 2, ".vendor_cert"},
      {"unsigned shim", made.unsignedShim, PeFile::x64, true, 0, ".vendor_cert"},
      {"throwaway-signed shim", made.throwawayShim, PeFile::x64, true, 1, ".sbat"},
      {"Debian-signed grub", made.grub, PeFile::x64, true, 1, "mods"},
      {"stripped grub", made.strippedGrub, PeFile::x64, true, 0, ".sbat"},
      {"grub-mkimage's", made.unsignedGrub, PeFile::x64, true, 0, ".text"},
      {"PE32 grub", made.ia32Grub, PeFile::ia32, false, 1, "mods"},
      {"AArch64 in the header", with(made.unsignedGrub, coff(made.unsignedGrub), PeFile::aarch64, 2), PeFile::aarch64, true, 0,
       ".data"},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.what);
    const auto image = PeFile::read(example.file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->machine, example.machine);
    EXPECT_EQ(image->pe32Plus, example.pe32Plus);
    EXPECT_FALSE(image->certificatesDamaged);
    ASSERT_EQ(image->certificates.size(), size_t(example.certificates));
    for (const PeCertificate& certificate : image->certificates) {
      EXPECT_EQ(certificate.revision, PeCertificate::revision2);
      EXPECT_EQ(certificate.type, PeCertificate::pkcs7SignedData);
      EXPECT_FALSE(signersOf(certificate.content.in(example.file)).empty());
    }
    EXPECT_NE(image->section(example.section), nullptr);
    EXPECT_EQ(image->section("absent"), nullptr);
  }
}

// A section header has 8 bytes for a name; a longer one is stored as a slash and a decimal offset
// into the string table, here /37 for .vendor_cert.
TEST(PeFile, LongSectionNamesComeFromTheStringTable) {
  const auto& made = loaders();
  const auto image = PeFile::read(made.shim);
  ASSERT_TRUE(image);
  const PeSection* vendor = image->section(".vendor_cert");
  ASSERT_NE(vendor, nullptr);
  // Cut to its virtual size, not its raw size's padding.
  EXPECT_EQ(vendor->data.size, 9610);
  // The section begins with a little-endian length: a2 03 00 00 is 0x3a2, or 930.
  EXPECT_EQ(vendor->data.in(made.shim).first(4), QByteArrayView("\xa2\x03\0\0", 4));  // the certificate's 930 bytes

  // A symbol table past the end: names stay as written.
  const auto lost = PeFile::read(with(made.shim, coff(made.shim) + 8, 0xffffff00));
  // Offset 8 of the COFF header holds the symbol table's place, and the string table follows the
  // symbols, so neither can be found now; the image itself must still be read.
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->section(".vendor_cert"), nullptr);
  EXPECT_NE(lost->section("/37"), nullptr);
  EXPECT_EQ(lost->certificates.size(), 2u);
}

TEST(PeFile, DamagedCertificateTablesCountForNothing) {
  const auto& made = loaders();
  const QByteArray& shim = made.shim;
  const qint64 directory = certificateDirectory(shim);
  const quint32 offset = field(shim, directory);
  const quint32 size = field(shim, directory + 4);
  // The cases below rely on the table ending exactly where the file does: adding 8 to its size or
  // cutting one byte from the file then puts its end out of reach.
  ASSERT_EQ(qint64(offset) + size, shim.size());
  // Each entry starts with its length, which includes an 8-byte header, and is padded to a
  // multiple of 8. The second begins 9792 bytes in with 9576 left, so a length of 9577 runs over.
  // With the table 4 bytes shorter, 9572 are left: 9570 fits, but padded to 9576 it doesn't.
  const struct {
    const char* what;
    QByteArray file;
  } cases[] = {
      {"past the end", with(shim, directory, 0xfffffff8)},
      {"offset and size overflowing", with(with(shim, directory, 0xffffffff), directory + 4, 0xffffffff)},
      {"entries short of the table's end", with(shim, directory + 4, size - 8)},
      {"table longer than the file", with(shim, directory + 4, size + 8)},
      {"an entry of length 0", with(shim, offset, 0)},
      {"an entry shorter than its header", with(shim, offset, 7)},
      {"an entry past the table", with(shim, offset, 0xffffffff)},
      {"the second entry past the table", with(shim, offset + 9792, 9576 + 1)},
      {"the second entry's padding past the table", with(with(shim, directory + 4, size - 4), offset + 9792, 9570)},
      {"the file cut a byte short", shim.first(shim.size() - 1)},
      {"the file cut in the first entry", shim.first(offset + 100)},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.what);
    const auto image = PeFile::read(example.file);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->certificatesDamaged);
    // One bad entry voids the whole table, even when the entry before it is intact.
    EXPECT_TRUE(image->certificates.empty());
    EXPECT_EQ(readBootChain(example.file, {}).verdict, ChainVerdict::firstStageUnsigned);
  }

  // Fewer data directories than the certificate table's: no table at all.
  const auto few = PeFile::read(with(shim, directory - 4 * 8 - 4, 4));
  // The directory count is the 4 bytes before the first directory, which lies 32 bytes before the
  // certificate one. A count of 4 covers numbers 0 to 3, so the certificate entry is ignored
  // although its bytes are still there.
  ASSERT_TRUE(few);
  EXPECT_FALSE(few->certificatesDamaged);
  EXPECT_TRUE(few->certificates.empty());
}

TEST(PeFile, DamagedHeadersAreNoImage) {
  const auto& made = loaders();
  const QByteArray& grub = made.unsignedGrub;
  const qint64 header = coff(grub);
  // The offset in header lies just past the 4-byte PE signature, so header - 2 cuts that in half.
  // The section table starts 20 + 240 bytes on, 240 being 112 plus 16 directories of 8. In the row
  // with 60000 bytes, an optional header size of 0xffff, or 65535, can't fit.
  const struct {
    const char* what;
    QByteArray file;
  } cases[] = {
      {"empty", {}},
      {"an MZ alone", "MZ"},
      {"text", "MZ unsigned loader"},
      {"the DOS header only", grub.first(0x40)},
      {"cut in the PE signature", grub.first(header - 2)},
      {"cut in the COFF header", grub.first(header + 10)},
      {"cut in the optional header", grub.first(header + 20 + 50)},
      {"cut in the section table", grub.first(header + 20 + 240 + 10)},
      {"no MZ", with(grub, 0, 0x5a4e, 2)},
      {"the PE header past the end", with(grub, 0x3c, 0xfffffff0)},
      {"the PE header at the very end", with(grub, 0x3c, quint32(grub.size() - 2))},
      {"no PE signature", with(grub, header - 4, 0x4551)},
      {"an optional header of neither kind", with(grub, header + 20, 0x107, 2)},
      {"an optional header past the end", with(grub.first(60000), header + 16, 0xffff, 2)},
      {"more sections than the file holds", with(grub, header + 2, 0xffff, 2)},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.what);
    EXPECT_FALSE(PeFile::read(example.file));
    EXPECT_EQ(readBootChain(example.file, {}).verdict, ChainVerdict::notLoader);
  }

  // A section whose data lies past the end has no bytes, the rest stay readable.
  const qint64 sections = header + 20 + qFromLittleEndian<quint16>(grub.constData() + header + 16);
  const auto image = PeFile::read(with(grub, sections + 20, 0xfffffff0));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->sections.front().data, (PeRange{0, 0}));
  EXPECT_EQ(image->sections.front().data.in(grub), QByteArrayView());
  EXPECT_GT(image->sections.back().data.size, 0);
}

TEST(SignerNames, NameWhoSignedAndTheirChains) {
  const auto& made = loaders();
  const struct {
    const char* what;
    QByteArray file;
    std::vector<QStringList> chains;  // one a signer: its subject, issuer and up
  } cases[] = {
      {"shim",
       made.shim,
       {{"CN=Microsoft Windows UEFI Driver Publisher,O=Microsoft Corporation,L=Redmond,ST=Washington,C=US",
         "CN=Microsoft Corporation UEFI CA 2011,O=Microsoft Corporation,L=Redmond,ST=Washington,C=US",
         "CN=Microsoft Corporation Third Party Marketplace Root,O=Microsoft Corporation,L=Redmond,ST=Washington,C=US"},
        {"CN=Microsoft UEFI CA 2023 signer,O=Microsoft Corporation,L=Redmond,ST=Washington,C=US",
         "CN=Microsoft UEFI CA 2023,O=Microsoft Corporation,C=US",
         "CN=Microsoft RSA Devices Root CA 2021,O=Microsoft Corporation,C=US"}}},
      {"grub", made.grub, {{"CN=Debian Secure Boot Signer 2022 - grub2", "CN=Debian Secure Boot CA"}}},
      {"throwaway", made.throwawayGrub, {{"CN=Throwaway test key", "CN=Throwaway test key"}}},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.what);
    const auto image = PeFile::read(example.file);
    ASSERT_TRUE(image);
    std::vector<QStringList> chains;
    for (const PeCertificate& certificate : image->certificates) {
      for (const Signer& signer : signersOf(certificate.content.in(example.file))) {
        chains.push_back(texts(signer.chain));
        // A self-signed certificate's chain names it twice, so index 1 exists for the throwaway
        // key too.
        EXPECT_EQ(nameText(signer.issuer), chains.back().at(1));
        EXPECT_EQ(nameText(signer.subject), chains.back().at(0));
      }
    }
    EXPECT_EQ(chains, example.chains);
  }
}

TEST(SignerNames, NoSignersInAnythingElse) {
  const auto& made = loaders();
  const auto image = PeFile::read(made.grub);
  ASSERT_TRUE(image);
  const QByteArrayView blob = image->certificates.front().content.in(made.grub);
  // The four bytes announce a DER sequence of 65535 bytes that don't follow. throwawayDer is a
  // well-formed certificate, but with no signature data around it.
  for (const QByteArrayView bytes : {QByteArrayView(), QByteArrayView("\x30\x82\xff\xff"), blob.first(blob.size() / 2),
                                     blob.sliced(1), QByteArrayView(made.plainSignedData), QByteArrayView(made.throwawayDer)}) {
    EXPECT_TRUE(signersOf(bytes).empty());
  }
  // Were it empty, its turn in the loop would only repeat the empty view.
  EXPECT_FALSE(made.plainSignedData.isEmpty());
}

TEST(SignerNames, NamesCompareAsX509DoesAndSayTheirFields) {
  const auto subject = certificateSubject(fakes::throwawayCertificate("/O=Example Corp/CN=Some CA"));
  ASSERT_TRUE(subject);
  // The text runs from the last part of the name to the first: O was given before CN.
  EXPECT_EQ(nameText(*subject), "CN=Some CA,O=Example Corp");
  EXPECT_EQ(nameField(*subject, NameField::commonName), "Some CA");
  EXPECT_EQ(nameField(*subject, NameField::organization), "Example Corp");
  // A field the name lacks is nullopt, not an empty string.
  EXPECT_EQ(nameField(*certificateSubject(loaders().throwawayDer), NameField::organization), std::nullopt);
  // Case and spacing aside, as OpenSSL's chains compare them.
  EXPECT_TRUE(sameName(*subject, *certificateSubject(fakes::throwawayCertificate("/O=EXAMPLE  corp/CN=some ca"))));
  EXPECT_FALSE(sameName(*subject, *certificateSubject(fakes::throwawayCertificate("/O=Example Corp/CN=Other CA"))));
  EXPECT_FALSE(sameName(*subject, QByteArray("garbage")));
  EXPECT_FALSE(certificateSubject(QByteArray("garbage")));
  EXPECT_EQ(nameText("garbage"), QString());
}
