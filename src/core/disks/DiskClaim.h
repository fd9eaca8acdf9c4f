// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/system/FileDescriptor.h"

#include <QString>

#include <memory>

namespace quorvel {

// One job a disk at a time, machine-wide, in two holds, each let go by its
// destructor (the kernel drops the second when its process ends, however it
// ends). Neither blocks.
//
// DiskClaim: this process's own hold, from a job's start to its end: a
// second job of the same Quorvel on the disk is refused before it asks or
// touches anything. Nothing outside the process can take or block it.
class DiskClaim {
public:
  enum class State {
    held,
    busy,    // another job holds the disk
    gone,    // no such disk: not a disk's name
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
  QString disk_;
  State state_ = State::failed;
  int error_ = 0;
};

// The machine-wide hold, taken before a job first changes the stick: an
// exclusive lock on the disk's claim file (see DiskClaimTarget.h), which
// only the privileged-open helper can create or open, so no user but the
// administrator can hold it against a job. Every Quorvel (two windows, two
// users, root, the command line) locks the same file.
class DiskLock {
public:
  using State = DiskClaim::State;  // held, busy or failed

  // Takes the claim file as the helper opened it, and locks it.
  explicit DiskLock(std::unique_ptr<FileDescriptor> file);
  DiskLock(const DiskLock&) = delete;
  DiskLock& operator=(const DiskLock&) = delete;

  State state() const { return state_; }
  bool held() const { return state_ == State::held; }
  int error() const { return error_; }

private:
  std::unique_ptr<FileDescriptor> file_;  // held: locked
  State state_ = State::failed;
  int error_ = 0;
};

}  // namespace quorvel
