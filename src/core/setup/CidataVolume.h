// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/setup/CloudInitSeed.h"

#include <QString>

#include <variant>

namespace quorvel {

// Why the seed's volume couldn't be made.
struct CidataFailure {
  enum class Kind {
    noTool,      // this computer has no tool to make a FAT volume in a file
    toolFailed,  // the tool refused (`detail`: its words)
  };
  Kind kind = Kind::noTool;
  QString detail;

  friend bool operator==(const CidataFailure&, const CidataFailure&) = default;
};

// cloud-init's NoCloud reads a FAT volume labelled CIDATA whole: the seed
// made as one, in the file `path` of `size` bytes (a few MiB; FAT12), to be
// written onto the stick after the image.
std::variant<qint64, CidataFailure> makeCidataVolume(const CloudInitSeed& seed, const QString& path, qint64 size = 4 * 1024 * 1024);

}  // namespace quorvel
