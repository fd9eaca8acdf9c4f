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

struct ProbeBounds {
  std::chrono::milliseconds limit{1000};
  // Where the runs keep what they know of disks that didn't answer (UnansweredDisk.h).
  QString unanswered = QStringLiteral("/run/quorvel/unanswered-disks");
};

// Reads the label and file system type from each of `names` whose label udev
// doesn't record (needs read access: root). Each disk is read in a child of
// its own, all at once, and given up after the limit: a dead stick answers
// without its labels rather than holding the command (and whoever waits for
// it) forever. A disk given up on is not read again while that child is
// still stuck, so listings neither wait for it again nor leave more
// children stuck on it.
void probeLabels(System& system, const QStringList& names, const ProbeBounds& bounds = {});

}  // namespace quorvel::diskutil
