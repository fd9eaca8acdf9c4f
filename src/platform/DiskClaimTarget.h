// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorvel::platform {

// What a machine-wide claim on one disk is taken on (with flock): something
// every user can open for reading and no user can create, replace or own, so
// that no one can block another's claim or make it hang. Linux: the disk's
// own folder in sysfs, found by its diskseq; macOS: a lock file.
struct ClaimTarget {
  enum class Kind { opened, gone, failed };
  Kind kind = Kind::failed;
  int descriptor = -1;  // opened: the caller's to close
  int error = 0;        // failed: errno

  friend bool operator==(const ClaimTarget&, const ClaimTarget&) = default;
};

ClaimTarget openClaimTarget(const QString& diskIdentifier);

}  // namespace quorvel::platform
