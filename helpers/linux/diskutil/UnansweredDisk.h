// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::diskutil {

// What the disk tool's runs know of a disk whose probe was given up: a file
// per disk under `folder`, named after its diskseq (never reused until the
// next boot, so a new stick is never taken for a dead one). Every probe's
// child holds a lock on it for its whole life; a child given up on is stuck
// in a read the kernel won't end, so the lock says the disk still hasn't
// answered, and the file's text that it was given up. Another probe would
// only hang beside it. Without the folder (not root, no /run) nothing is
// known and every disk is probed.
class UnansweredDisk {
public:
  UnansweredDisk(const QString& folder, const QString& sequence);
  ~UnansweredDisk();
  UnansweredDisk(const UnansweredDisk&) = delete;
  UnansweredDisk& operator=(const UnansweredDisk&) = delete;

  // Whether an earlier probe given up on is still stuck; when not, this run
  // holds the lock (shared with other runs' probes) for its child to keep.
  bool stillStuck();
  // The descriptor the child keeps open, or -1.
  int descriptor() const { return descriptor_; }
  // This run's probe was given up on (its child keeps the lock).
  void giveUp();
  // This run's probe answered: the file goes when no other probe holds it.
  void answered();

  // Drops the files of disks gone from the machine (`present`: the
  // sequences still there) that nothing holds any more.
  static void forgetAllBut(const QString& folder, const QStringList& present);

private:
  QString path_;
  int descriptor_ = -1;
};

}  // namespace quorvel::diskutil
