// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/LiveSystem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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

// `config` with the family's word added to every kernel line that starts the
// live system (`boot=casper` or `boot=live` among its words), once: a line
// that has it already is left as it is, as are comments and other lines.
// The word goes before a line's `---` (what follows it is the installed
// system's), else at its end; line endings are kept.
QByteArray withPersistence(QByteArrayView config, LiveSystem::Family family);

}  // namespace quorvel
