// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/disks/UsbDisk.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace quorvel::Disks {

// Runs the disk tool with `arguments` and parses its property-list answer.
// Absent when the tool fails, or the answer isn't a dictionary.
std::optional<QVariantMap> plist(const QStringList& arguments);

// "diskN": a whole disk's identifier, not a partition's ("diskNsM") nor anything else.
bool isWholeDiskIdentifier(const QString& identifier);

// A disk's size in an info answer: "TotalSize" when present, whatever its
// type, else "Size"; absent when the chosen value is missing or not a number.
std::optional<qint64> reportedSize(const QVariantMap& info);

// One run of the disk tool after another, or (`atOnce`) every run that
// doesn't wait for another's answer at the same time, for a listing or a
// check the user waits for.
enum class Runs { inTurn, atOnce };

// The external physical whole disks that may be written, in the disk tool's
// order. Runs the disk tool several times and blocks: background only.
QList<UsbDisk> list(Runs runs = Runs::inTurn);

// The whole disks that hold the running system's root and data volumes,
// including the physical stores under the system's APFS container: one run
// of the disk tool per path.
QSet<QString> systemDisks(Runs runs = Runs::inTurn);

// The whole disks the file at `path` rests on: its volume's disk and the
// stores under it (through loop devices over files, FUSE servers of a
// partition, LUKS, LVM). Empty where the disk tool can't say. Blocks.
QSet<QString> disksHolding(const QString& path);

}  // namespace quorvel::Disks
