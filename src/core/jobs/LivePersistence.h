// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/LiveSystem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// What a live stick that keeps files between starts needs of its family.
// casper looks for a partition labelled casper-rw when its kernel line says
// `persistent`; live-boot for one labelled persistence, holding
// persistence.conf, when its line says `persistence`.
struct Persistence {
  QByteArray word;        // added to each kernel line that starts the live system
  QString label;          // the ext4 partition's label
  QByteArray conf;        // persistence.conf at its root; empty where none is read

  friend bool operator==(const Persistence&, const Persistence&) = default;
};

Persistence persistenceFor(LiveSystem::Family family);

// The room a stick gives files kept between starts, where it gives enough:
// what is left after a FAT partition for the image's files (`imageFiles`
// bytes, with room to spare) and the partition table, at least 1 GiB.
struct PersistenceOffer {
  static constexpr qint64 least = qint64(1) << 30;
  qint64 fatSize = 0;  // the files' partition
  qint64 most = 0;     // the largest persistence partition

  friend bool operator==(const PersistenceOffer&, const PersistenceOffer&) = default;
};
// The stick starts on UEFI PCs only: its FAT volume gets no BIOS loader.
std::optional<PersistenceOffer> persistenceOffer(qint64 imageFiles, qint64 stickSize);

// A size as the command line takes it: "4G", "512M", "1.5G" (powers of 1024,
// an optional "iB"), "4GB" (powers of 1000), or "rest" (all the room there is).
struct PersistenceRest {
  friend bool operator==(const PersistenceRest&, const PersistenceRest&) = default;
};
using PersistenceSize = std::variant<qint64, PersistenceRest>;
std::optional<PersistenceSize> parsePersistenceSize(const QString& text);

// `config` with the family's word added to every kernel line that starts the
// live system (as kernelLineFamily tells), once: a line
// that has it already is left as it is, as are comments and other lines.
// The word goes before a line's `---` (what follows it is the installed
// system's), else at its end; line endings are kept.
QByteArray withPersistence(QByteArrayView config, LiveSystem::Family family);

// The FAT volume's name for an image whose ISO volume is `volumeId`: what
// FAT holds of it (eleven characters, capitals, digits, _ and -), or LIVE.
QString fatVolumeName(const QString& volumeId);

// A boot configuration as the stick that keeps files needs it: the family's
// word added (withPersistence), and GRUB's searches for the image's volume
// by label (`search --label X`, `-l X`) turned to the FAT volume's name.
// A search by the volume's UUID can't be turned: the FAT volume has another.
enum class ConfigRefusal { searchesByUuid };
std::variant<QByteArray, ConfigRefusal> patchedConfig(QByteArrayView config, LiveSystem::Family family,
                                                      const QString& fatName);

}  // namespace quorvel
