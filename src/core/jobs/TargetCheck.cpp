// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/TargetCheck.h"

#include "core/disks/Disks.h"
#include "core/disks/PropertyList.h"
#include "platform/Locations.h"

#include <thread>

namespace quorvel {

namespace {

JobFailure refused(const QString& why) { return JobFailure::of(JobFailure::Kind::refused, why); }

}  // namespace

std::optional<JobFailure> checkTarget(const UsbDisk& disk) {
  const QString& identifier = disk.id;
  if (!Disks::isWholeDiskIdentifier(identifier) || identifier == QStringLiteral("disk0"))
    return refused(QStringLiteral("Not a whole disk: ") + identifier);

  // Asked together with the system's disks: this check is on the user's clock.
  std::optional<QVariantMap> info;
  QSet<QString> systemDisks;
  {
    const std::jthread asking([&info, &identifier] {
      info = Disks::plist({QStringLiteral("info"), QStringLiteral("-plist"), identifier});
    });
    systemDisks = Disks::systemDisks(Disks::Runs::atOnce);
  }
  if (!info) return JobFailure::of(JobFailure::Kind::stickGone);

  if (PropertyList::boolean(*info, QStringLiteral("Internal")) != false)
    return refused(identifier + QStringLiteral(" is an internal disk \u2014 refused."));
  if (PropertyList::boolean(*info, QStringLiteral("WholeDisk")) != true)
    return refused(identifier + QStringLiteral(" is not a whole disk \u2014 refused."));
  const auto kind = PropertyList::text(*info, QStringLiteral("VirtualOrPhysical"));
  if (kind && *kind != QStringLiteral("Physical"))
    return refused(identifier + QStringLiteral(" is not a physical disk \u2014 refused."));
  // A size that is missing or not a number never equals a listed (positive) one.
  if (Disks::reportedSize(*info).value_or(-1) != disk.size)
    return JobFailure::of(JobFailure::Kind::stickChanged);
  // Known before anything is erased or unmounted: a lock switch slid.
  if (PropertyList::boolean(*info, QStringLiteral("WritableMedia")) == false) return JobFailure::of(JobFailure::Kind::writeProtected);
  if (systemDisks.contains(identifier))
    return refused(identifier + (platform::platformWording ? QStringLiteral(" holds this computer's system \u2014 refused.")
                                                           : QStringLiteral(" holds this Mac's system \u2014 refused.")));
  return std::nullopt;
}

}  // namespace quorvel
