// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/StickRestorer.h"

#include "core/disks/Disks.h"
#include "core/system/Log.h"
#include "core/disks/PropertyList.h"
#include "core/jobs/TargetCheck.h"
#include "core/jobs/StickAccess.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

namespace quorvel {

namespace {

// The disk tool's words for why an erase failed, as the user can act on them.
JobFailure eraseFailure(const QString& said) {
  using Kind = JobFailure::Kind;
  // The tool's text is searched in order and the first match wins, so "Could not find disk" gives
  // stickGone even if "busy" also appears further on.
  if (said.contains(QStringLiteral("Could not find disk")) || said.contains(QStringLiteral("No such file")))
    return JobFailure::of(Kind::stickGone);
  if (said.contains(QStringLiteral("busy"), Qt::CaseInsensitive) || said.contains(QStringLiteral("in use"), Qt::CaseInsensitive))
    return JobFailure::of(Kind::stickInUse);
  if (said.contains(QStringLiteral("read-only"), Qt::CaseInsensitive) ||
      said.contains(QStringLiteral("write-protect"), Qt::CaseInsensitive))
    return JobFailure::of(Kind::writeProtected);
  return JobFailure::of(Kind::eraseFailed);
}

}  // namespace

// Takes no claim itself: `run` and the stick test both hold theirs on the disk while this works.
std::optional<JobFailure> StickRestorer::restore(const UsbDisk& disk, const StopAsked& stop) {
  const QString diskTool = platform::locations().diskTool;
  const ToolOutput erase = runTool(diskTool, {QStringLiteral("eraseDisk"), fileSystemFor(disk), volumeName(),
                                              QStringLiteral("MBRFormat"), disk.id}, stop);
  // The last 300 characters are enough for the log, as the outcome stands at the end of the tool's
  // output.
  log(QStringLiteral("eraseDisk ") + QString::number(erase.code) + QStringLiteral(": ") + erase.text().right(300));
  // Tested before the exit code, so that a stopped erase isn't read as one the stick refused.
  if (erase.stopped) return stopped(JobFailure::Kind::stoppedIncomplete);
  if (erase.code != 0) return blamed(eraseFailure(erase.text()));

  // Good only when the new volume is there, mounted, over (almost) all of the disk.
  const auto volume = Disks::plist({QStringLiteral("info"), QStringLiteral("-plist"), disk.id + QStringLiteral("s1")});
  // A missing volume or size counts as 0 bytes, which fails the check below.
  const qint64 size = volume ? Disks::reportedSize(*volume).value_or(0) : 0;
  const QString mountPoint = volume ? PropertyList::text(*volume, QStringLiteral("MountPoint")).value_or(QString()) : QString();
  log(QStringLiteral("restored volume: ") + QString::number(size) + QStringLiteral(" bytes at ") + mountPoint);
  // The 2 MiB leave room for the partition table and alignment. A stick of 16,000,000,000 bytes
  // must show a volume of at least 15,997,902,848.
  if (size < disk.size - 2 * 1024 * 1024 || mountPoint.isEmpty())
    return blamed(JobFailure::of(JobFailure::Kind::eraseFailed));
  return std::nullopt;
}

JobEvent StickRestorer::run(const UsbDisk& disk, const Send& send) {
  using Event = JobEvent;
  // Checked before the claim, so a refused target costs the user no password dialog.
  if (const auto refusal = checkTarget(disk)) return Event::failed(*refusal);
  if (isCancelled()) return Event::failed(JobFailure::Kind::stoppedUntouched);
  // Claimed machine-wide before the erase, to the job's end.
  const StickAccess::Claimed claimed = StickAccess::claim(disk, {}, consentPrompt_, [this] { return isCancelled(); });
  // `claimed` stays in scope to the end of this function, which keeps the stick locked throughout
  // the erase and its check.
  if (const auto* end = std::get_if<JobEvent>(&claimed)) return *end;

  send(Event::progress(JobPhase::erase, 0, disk.size));
  // A stop passes through failureOnStick unchanged; any other failure becomes stickRemoved when
  // the disk tool no longer knows the disk.
  if (const auto failure = restore(disk, stepStop())) return Event::failed(failureOnStick(disk, *failure));
  send(Event::progress(JobPhase::erase, disk.size, disk.size));
  return Event::finished();
}

}  // namespace quorvel
