// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;

namespace quorvel {

// A small read-only reader of the ISO 9660 file system in an image: fetches
// the whole content of one small file by path. Primary volume descriptor and
// plain identifiers only (no Joliet, Rock Ridge or UDF); names match without
// regard to case or version suffix; files of 32 MiB or more are refused.
// One thread at a time: every read moves the shared handle's position.
class ISO9660 {
public:
  // A reader on the file at `path`; absent when it can't be opened. Nothing
  // is validated yet: a file that isn't ISO 9660 answers absent to every lookup.
  static std::optional<ISO9660> open(const QString& path);
  // A reader on an open device: an image's first megabytes decompressed into a
  // buffer, where what lies past them reads as missing.
  static ISO9660 open(std::shared_ptr<QIODevice> device);

  // The whole content of the file at `path` inside the image, or absent.
  std::optional<QByteArray> file(const QString& path) const;

  // The UEFI boot image El Torito's catalog names (a FAT volume the firmware
  // starts from, where some images keep their only loader), or absent.
  std::optional<QByteArray> efiBootImage() const;
  // Whether El Torito's catalog has a bootable entry for BIOS PCs (platform x86).
  bool biosBootEntry() const;

  // The primary volume descriptor's volume identifier, blanks trimmed; absent
  // where there is no such descriptor.
  std::optional<QString> volumeId() const;

  // Closes the handle now rather than when the last copy goes.
  void close();

  static constexpr qint64 directoryLimit = 16 * 1024 * 1024;
  static constexpr qint64 fileLimit = 32 * 1024 * 1024;

private:
  struct Entry {
    QString name;
    qint64 lba = 0;
    qint64 size = 0;
    bool isDir = false;
  };

  // A bootable catalog entry: its platform (0 BIOS, 0xEF UEFI) and where it is.
  struct BootEntry {
    quint8 platform = 0;
    qsizetype place = 0;  // in the catalog
  };
  std::optional<QByteArray> bootCatalog() const;
  static QList<BootEntry> bootEntries(const QByteArray& catalog);

  explicit ISO9660(std::shared_ptr<QIODevice> handle);
  std::optional<QByteArray> read(qint64 offset, qint64 count) const;
  QList<Entry> entries(qint64 block, qint64 length) const;

  std::shared_ptr<QIODevice> fh;  // copies of the reader share it
  qint64 sector = 2048;
};

}  // namespace quorvel
