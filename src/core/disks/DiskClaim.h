// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorvel {

// An exclusive claim on one disk for a whole job, machine-wide: every Quorvel
// (two windows, two users, root, the command line) asks for a lock on the
// same thing, which the platform keys by the disk (see DiskClaimTarget.h).
// The kernel drops the claim when its holder ends, however it ends. Never
// blocks.
class DiskClaim {
public:
  enum class State {
    held,
    busy,    // another job holds the disk
    gone,    // no such disk
    failed,  // the claim couldn't be asked for (`error`)
  };

  explicit DiskClaim(const QString& diskIdentifier);
  ~DiskClaim();
  DiskClaim(const DiskClaim&) = delete;
  DiskClaim& operator=(const DiskClaim&) = delete;

  State state() const { return state_; }
  bool held() const { return state_ == State::held; }
  int error() const { return error_; }

private:
  int descriptor_ = -1;
  State state_ = State::failed;
  int error_ = 0;
};

}  // namespace quorvel
