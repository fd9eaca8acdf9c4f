// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace quorvel::diskutil {

class DiskActions;
struct System;

// What carries the actions out on a scanned system: directActions (root) or
// udisksActions (a desktop user; see DiskActions.h); null for none at all.
using MakeActions = std::unique_ptr<DiskActions> (*)(const System& system);

// Answers one diskutil command line from the system under `root` ("/" live,
// a fixture tree in tests); prints to standard output or error and returns
// the exit status.
int runDiskutil(const QStringList& arguments, const QString& root, MakeActions makeActions);

// The same, for a system already scanned.
int runDiskutil(const QStringList& arguments, const System& system, MakeActions makeActions);

// Whether a command line only asks (list, info), acting on nothing.
bool onlyReads(const QStringList& arguments);

}  // namespace quorvel::diskutil
