// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/FileCopyJob.h"
#include "core/jobs/LivePersistence.h"

namespace quorvel {

// What a live stick that keeps files is to be made from, decided before it starts.
struct LiveWrite {
  QString image;
  PersistenceSize kept;  // the room for the kept files
  std::optional<ExpectedDigest> expected;  // the publisher's digest of the image file

  friend bool operator==(const LiveWrite&, const LiveWrite&) = default;
};

// Builds a live Linux stick that keeps files and settings between starts:
// the image's files on a FAT32 partition (of the EFI system type, so UEFI
// firmware starts its own loader), its boot configurations told to keep
// files, and an ext4 partition for them labelled as the live system looks
// for it. Checks every file and the ext4 volume, ejects the stick.
class LiveWriter : public FileCopyJob {
public:
  explicit LiveWriter(LiveWrite write) : FileCopyJob(write.image, write.expected), kept_(write.kept) {}

  JobKind kind() const override { return JobKind::writeLive; }

  // Below this the ext4 volume is made this big: mke2fs's journal and
  // tables need some room, and a smaller one keeps nothing worth keeping.
  static constexpr qint64 leastKept = 64 * 1024 * 1024;

protected:
  JobEvent run(const UsbDisk& disk, const Send& send) override;

private:
  // The kept files' volume, read back by the disk tool: its file system
  // sound, its label and size as made.
  std::optional<JobFailure> checkKept(const UsbDisk& disk, const QString& label, qint64 size);

  const PersistenceSize kept_;
};

}  // namespace quorvel
