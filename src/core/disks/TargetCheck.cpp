// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/disks/TargetCheck.h"

#include "core/disks/Disks.h"
#include "core/words/Localization.h"
#include "core/disks/PropertyList.h"
#include "platform/Locations.h"

#include <thread>

namespace quorvel {

QString writeProtectedText() { return L("The USB stick is write-protected. Slide its lock switch, or use another stick."); }

std::optional<QString> checkTarget(const UsbDisk& disk) {
  const QString& identifier = disk.id;
  if (!Disks::isWholeDiskIdentifier(identifier) || identifier == QStringLiteral("disk0"))
    return QStringLiteral("Not a whole disk: ") + identifier;

  // Asked together with the system's disks: this check is on the user's clock.
  std::optional<QVariantMap> info;
  QSet<QString> systemDisks;
  {
    const std::jthread asking([&info, &identifier] {
      info = Disks::plist({QStringLiteral("info"), QStringLiteral("-plist"), identifier});
    });
    systemDisks = Disks::systemDisks(Disks::Runs::atOnce);
  }
  if (!info) return L("The USB stick is gone.");

  if (PropertyList::boolean(*info, QStringLiteral("Internal")) != false)
    return identifier + QStringLiteral(" is an internal disk \u2014 refused.");
  if (PropertyList::boolean(*info, QStringLiteral("WholeDisk")) != true)
    return identifier + QStringLiteral(" is not a whole disk \u2014 refused.");
  const auto kind = PropertyList::text(*info, QStringLiteral("VirtualOrPhysical"));
  if (kind && *kind != QStringLiteral("Physical"))
    return identifier + QStringLiteral(" is not a physical disk \u2014 refused.");
  // A size that is missing or not a number never equals a listed (positive) one.
  if (Disks::reportedSize(*info).value_or(-1) != disk.size)
    return L("The USB stick changed. Nothing was written — pick it again.");
  // Known before anything is erased or unmounted: a lock switch slid.
  if (PropertyList::boolean(*info, QStringLiteral("WritableMedia")) == false) return writeProtectedText();
  if (systemDisks.contains(identifier))
    return identifier + (platform::platformWording ? QStringLiteral(" holds this computer's system \u2014 refused.")
                                                   : QStringLiteral(" holds this Mac's system \u2014 refused."));
  return std::nullopt;
}

}  // namespace quorvel
