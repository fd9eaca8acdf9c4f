// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/disks/DiskClaim.h"

#include "platform/DiskClaimTarget.h"

#include <cerrno>

#include <sys/file.h>
#include <unistd.h>

namespace quorvel {

// Takes an exclusive flock on what the platform opens for the disk, without waiting, and keeps
// that descriptor open until destruction, since the lock rests on it.
DiskClaim::DiskClaim(const QString& diskIdentifier) {
  const platform::ClaimTarget target = platform::openClaimTarget(diskIdentifier);
  if (target.kind == platform::ClaimTarget::Kind::gone) {
    state_ = State::gone;
    return;
  }
  if (target.kind == platform::ClaimTarget::Kind::failed) {
    // `state_` is already `failed` from its initialiser.
    error_ = target.error;
    return;
  }
  if (::flock(target.descriptor, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, as close may overwrite errno.
    const int error = errno;
    ::close(target.descriptor);
    if (error == EWOULDBLOCK) state_ = State::busy;
    else error_ = error;
    return;
  }
  descriptor_ = target.descriptor;
  state_ = State::held;
}

DiskClaim::~DiskClaim() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace quorvel
