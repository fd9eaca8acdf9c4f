// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/StickRestorer.h"

#include "core/disks/Disks.h"
#include "core/words/Localization.h"
#include "core/system/Log.h"
#include "core/disks/PropertyList.h"
#include "core/disks/TargetCheck.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

namespace quorvel {

namespace {

// The disk tool's words for why an erase failed, as the user can act on them.
QString eraseFailure(const QString& said) {
  if (said.contains(QStringLiteral("Could not find disk")) || said.contains(QStringLiteral("No such file")))
    return L("The USB stick is gone.");
  if (said.contains(QStringLiteral("busy"), Qt::CaseInsensitive) || said.contains(QStringLiteral("in use"), Qt::CaseInsensitive))
    return L("The USB stick is in use. Close the files open on it, then try again.");
  if (said.contains(QStringLiteral("read-only"), Qt::CaseInsensitive) ||
      said.contains(QStringLiteral("write-protect"), Qt::CaseInsensitive))
    return writeProtectedText();
  return L("Erasing the USB stick failed. Unplug it, plug it in again and retry.");
}

}  // namespace

std::optional<JobFailure> StickRestorer::restore(const UsbDisk& disk) {
  const QString diskTool = platform::locations().diskTool;
  const ToolOutput erase = runTool(diskTool, {QStringLiteral("eraseDisk"), fileSystemFor(disk), volumeName(),
                                              QStringLiteral("MBRFormat"), disk.id});
  log(QStringLiteral("eraseDisk ") + QString::number(erase.code) + QStringLiteral(": ") + erase.text().right(300));
  if (erase.code != 0) return JobFailure{eraseFailure(erase.text()), true};

  // Good only when the new volume is there, mounted, over (almost) all of the disk.
  const auto volume = Disks::plist({QStringLiteral("info"), QStringLiteral("-plist"), disk.id + QStringLiteral("s1")});
  const qint64 size = volume ? Disks::reportedSize(*volume).value_or(0) : 0;
  const QString mountPoint = volume ? PropertyList::text(*volume, QStringLiteral("MountPoint")).value_or(QString()) : QString();
  log(QStringLiteral("restored volume: ") + QString::number(size) + QStringLiteral(" bytes at ") + mountPoint);
  if (size < disk.size - 2 * 1024 * 1024 || mountPoint.isEmpty())
    return JobFailure{L("Erasing the USB stick failed. Unplug it, plug it in again and retry."), true};
  return std::nullopt;
}

JobEvent StickRestorer::run(const QUrl&, const UsbDisk& disk, const Send& send) {
  using Event = JobEvent;
  if (const auto refusal = checkTarget(disk)) return Event::failed(*refusal);
  if (isCancelled()) return Event::failed(L("Stopped. Nothing was written."));

  send(Event::progress(JobPhase::erase, 0, disk.size));
  if (const auto failure = restore(disk)) return Event::failed(failureOnStick(disk, failure->message));
  send(Event::progress(JobPhase::erase, disk.size, disk.size));
  return Event::finished();
}

}  // namespace quorvel
