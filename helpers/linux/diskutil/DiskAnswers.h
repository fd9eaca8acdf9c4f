// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BlockDevices.h"

#include <QByteArray>
#include <QVariantMap>

#include <optional>

namespace quorvel::diskutil {

// `list -plist`, or with `externalPhysicalOnly` `list -plist external physical`.
QVariantMap listAnswer(const System& system, bool externalPhysicalOnly);

// `info -plist TARGET`: a disk or partition identifier, or a mount path.
// Absent when there is no such disk or mount.
std::optional<QVariantMap> infoAnswer(const System& system, const QString& target);

// An XML property list, written by libplist.
QByteArray toXmlPlist(const QVariantMap& dictionary);

}  // namespace quorvel::diskutil
