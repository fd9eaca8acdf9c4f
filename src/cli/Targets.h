// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/disks/UsbDisk.h"

#include <QList>
#include <QString>

#include <functional>
#include <variant>
#include <vector>

namespace quorvel::cli {

// A disk the user named that may not be erased, and why.
struct TargetRefusal {
  enum class Kind { notListed, big, twice };
  Kind kind = Kind::notListed;
  QString name;  // as the user gave it

  friend bool operator==(const TargetRefusal&, const TargetRefusal&) = default;
};

// The listed disks the user named: by the listing's name (disk3), by device
// (/dev/sdb) or by a link to one (/dev/disk/by-id/…), resolved through
// `deviceOf` (a listed disk's device node). Big drives only with `big`.
std::variant<std::vector<UsbDisk>, TargetRefusal> resolveTargets(const QStringList& names, const QList<UsbDisk>& listed,
                                                                 const std::function<QString(const QString& id)>& deviceOf,
                                                                 bool big);

// Why, in the user's words.
QString refusalText(const TargetRefusal& refusal);

}  // namespace quorvel::cli
