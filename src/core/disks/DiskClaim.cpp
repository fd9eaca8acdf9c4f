// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/disks/DiskClaim.h"

#include "platform/DiskClaimTarget.h"

#include <QSet>

#include <cerrno>
#include <mutex>

#include <sys/file.h>

namespace quorvel {

namespace {

// Refuses a second job on a disk at two levels: a mutex-guarded set of identifiers answers within
// this process, and a non-blocking `flock` on an already opened claim file answers between
// processes.
std::mutex heldMutex;
QSet<QString>& heldDisks() {
  static QSet<QString> disks;
  return disks;
}

}  // namespace

DiskClaim::DiskClaim(const QString& diskIdentifier) {
  if (!platform::claimPath(diskIdentifier)) {
    state_ = State::gone;
    return;
  }
  std::lock_guard guard(heldMutex);
  if (heldDisks().contains(diskIdentifier)) {
    state_ = State::busy;
    return;
  }
  heldDisks().insert(diskIdentifier);
  disk_ = diskIdentifier;
  state_ = State::held;
}

DiskClaim::~DiskClaim() {
  // A refused claim leaves the set alone: when busy, the entry belongs to the claim that got there
  // first.
  if (state_ != State::held) return;
  std::lock_guard guard(heldMutex);
  heldDisks().remove(disk_);
}

DiskLock::DiskLock(std::unique_ptr<FileDescriptor> file) : file_(std::move(file)) {
  if (!file_ || !file_->isOpen()) {
    error_ = EBADF;
    return;
  }
  int result;
  do {
    // `LOCK_NB` returns at once with EWOULDBLOCK where another open of the file holds the lock;
    // only an interrupting signal is retried.
    result = ::flock(file_->get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    state_ = State::held;
    return;
  }
  const int error = errno;
  if (error == EWOULDBLOCK) state_ = State::busy;
  else error_ = error;
  file_.reset();
}

}  // namespace quorvel
