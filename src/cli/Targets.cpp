// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Targets.h"

#include "core/words/Localization.h"

#include <QFileInfo>

namespace quorvel::cli {

// Matches each name to a listed disk, by id or by resolved device path, and returns either copies
// of the disks in the order named or a refusal for the first name that fails. No partial list
// comes back, and an empty list of names gives an empty result. refusalText turns the refusal into
// words.
std::variant<std::vector<UsbDisk>, TargetRefusal> resolveTargets(const QStringList& names, const QList<UsbDisk>& listed,
                                                                 const std::function<QString(const QString& id)>& deviceOf,
                                                                 bool big) {
  std::vector<UsbDisk> targets;
  for (const QString& name : names) {
    // A link (by-id, by-path) is the device it points to; a device is never taken on its name alone.
    const QString device = name.startsWith(u'/') ? QFileInfo(name).canonicalFilePath() : QString();
    const UsbDisk* found = nullptr;
    for (const UsbDisk& disk : listed) {
      // canonicalFilePath is empty for a path that doesn't exist; without the check, a missing
      // name would match a listed disk whose device is missing too.
      if (disk.id == name || (!device.isEmpty() && QFileInfo(deviceOf(disk.id)).canonicalFilePath() == device)) found = &disk;
    }
    if (!found) return TargetRefusal{TargetRefusal::Kind::notListed, name};
    if (found->isBig() && !big) return TargetRefusal{TargetRefusal::Kind::big, name};
    for (const UsbDisk& taken : targets) {
      // Compared by id, since disk3 and /dev/sdb may be one disk.
      if (taken.id == found->id) return TargetRefusal{TargetRefusal::Kind::twice, name};
    }
    targets.push_back(*found);
  }
  return targets;
}

QString refusalText(const TargetRefusal& refusal) {
  switch (refusal.kind) {
    case TargetRefusal::Kind::notListed:
      return fill(L("%@ is not an external disk Quorvel may erase. See “quorvel-cli list”."), {refusal.name});
    case TargetRefusal::Kind::big:
      return fill(L("%@ is a big drive, not a normal USB stick. Add --big if it is the right one."), {refusal.name});
    case TargetRefusal::Kind::twice: return fill(L("%@ is a disk already named."), {refusal.name});
  }
  return {};
}

}  // namespace quorvel::cli
