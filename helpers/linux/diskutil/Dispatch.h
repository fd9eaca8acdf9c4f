// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::diskutil {

// How the actions are carried out: directly (root), through udisks2 (a
// desktop user), or not at all.
enum class Actions { direct, udisks, none };

// Answers one diskutil command line from the system under `root` ("/" live,
// a fixture tree in tests); prints to standard output or error and returns
// the exit status.
int runDiskutil(const QStringList& arguments, const QString& root, Actions actions);

struct System;
// The same, for a system already scanned.
int runDiskutil(const QStringList& arguments, const System& system, Actions actions);

}  // namespace quorvel::diskutil
