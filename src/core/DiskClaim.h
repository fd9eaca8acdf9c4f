// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorvel {

// An exclusive claim on one disk for a whole write job, machine-wide: every
// Quorvel (two windows, two users, the command line) asks for the same lock
// file, keyed by the disk's identifier (its kernel sequence number on Linux,
// never reused while the system runs). The kernel drops the claim when its
// holder ends, however it ends.
class DiskClaim {
public:
  explicit DiskClaim(const QString& diskIdentifier);
  ~DiskClaim();
  DiskClaim(const DiskClaim&) = delete;
  DiskClaim& operator=(const DiskClaim&) = delete;

  // False when another job holds the disk (or no claim could be made).
  bool held() const { return descriptor_ >= 0; }

private:
  int descriptor_ = -1;
};

}  // namespace quorvel
