// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BlockDevices.h"

#include <QStringList>

#include <chrono>

namespace quorvel::diskutil {

// The devices a command needs the labels and types of: for a listing the
// external physical disks and their partitions, for `info diskN[sM]` that
// disk or partition, for an action its whole disk and partitions (a whole
// disk always with its partitions). Kernel names.
QStringList devicesToLabel(const System& system, const QStringList& arguments);

// Reads the label and file system type from each of `names` whose label udev
// doesn't record (needs read access: root). Each read runs in a child of its
// own and is given up after `limit`: a dead stick answers without its label
// rather than holding the command (and whoever waits for it) forever.
void probeLabels(System& system, const QStringList& names,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

}  // namespace quorvel::diskutil
