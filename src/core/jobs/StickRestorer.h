// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/StickJob.h"

namespace quorvel {

// Makes a written stick a normal storage stick again: every signature at
// both ends wiped, one partition over the whole disk with one empty volume
// (FAT32 up to 32 GB, exFAT above, as other computers expect), named
// "USB STICK" and mounted, so the file manager shows it at full size. The
// image it is started with is ignored. Its one phase is `erase`.
class StickRestorer : public StickJob {
public:
  JobKind kind() const override { return JobKind::restore; }

  static constexpr qint64 fat32Limit = 32'000'000'000;
  static QString volumeName() { return QStringLiteral("USB STICK"); }
  // "FAT32" or "ExFAT", as the disk tool names them.
  static QString fileSystemFor(const UsbDisk& disk) {
    return disk.size <= fat32Limit ? QStringLiteral("FAT32") : QStringLiteral("ExFAT");
  }

  // The erase itself, checked: absent when the stick holds its one new
  // volume. Blocks; `stop` ends the erase (the stick then incomplete). Also
  // what a stick test leaves a sound stick as.
  static std::optional<JobFailure> restore(const UsbDisk& disk, const StopAsked& stop);

protected:
  JobEvent run(const UsbDisk& disk, const Send& send) override;
};

}  // namespace quorvel
