// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace quorvel {

// Where some bytes of a PE file lie: always inside the file it was read from.
struct PeRange {
  qint64 offset = 0;
  qint64 size = 0;

  // These bytes of `file` (the one the range was read from).
  QByteArrayView in(QByteArrayView file) const;

  friend bool operator==(const PeRange&, const PeRange&) = default;
};

struct PeSection {
  QByteArray name;  // long names ("/37") read from the COFF string table (".vendor_cert")
  PeRange data;     // its bytes in the file, no more than its virtual size, cut at the file's end

  friend bool operator==(const PeSection&, const PeSection&) = default;
};

// One WIN_CERTIFICATE of the certificate table.
struct PeCertificate {
  quint16 revision = 0;
  quint16 type = 0;
  PeRange content;  // bCertificate: dwLength less the 8-byte header

  static constexpr quint16 revision2 = 0x0200;
  static constexpr quint16 pkcs7SignedData = 0x0002;

  friend bool operator==(const PeCertificate&, const PeCertificate&) = default;
};

// A PE/COFF image (PE32 or PE32+) as firmware loads it, read from bytes that
// may be anything: no offset or size in them is trusted.
struct PeFile {
  static constexpr quint16 ia32 = 0x014c;
  static constexpr quint16 x64 = 0x8664;
  static constexpr quint16 arm = 0x01c2;
  static constexpr quint16 aarch64 = 0xaa64;
  static constexpr quint16 riscv64 = 0x5064;
  static constexpr quint16 loongarch64 = 0x6264;

  quint16 machine = 0;
  bool pe32Plus = false;
  std::vector<PeSection> sections;
  // The certificate table's entries, in order. Firmware trusts none of them
  // when the table reaches past the file or its entries don't fill it
  // exactly: then it is empty and `certificatesDamaged` is set.
  std::vector<PeCertificate> certificates;
  bool certificatesDamaged = false;

  // Absent when `file` is no PE image (no MZ and PE headers, no optional
  // header of either kind, or a section table past the end).
  static std::optional<PeFile> read(QByteArrayView file);

  // The first section named `name`, or nullptr.
  const PeSection* section(QByteArrayView name) const;

  friend bool operator==(const PeFile&, const PeFile&) = default;
};

}  // namespace quorvel
