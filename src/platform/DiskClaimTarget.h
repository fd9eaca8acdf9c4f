// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace quorvel::platform {

// Where the machine-wide claim on one disk is taken: a lock file in a folder
// only the administrator can write, created and opened by the privileged-open
// helper (mode 0600, so no other user can open it, and so none can lock it),
// the descriptor handed back to the job, which locks it (flock) for its life.
// Linux: claimRoot/diskN, claimRoot being `linuxClaimFolder`; macOS: a file
// of that name's form in /private/var/run. Absent for anything that isn't a
// whole disk's name as the platform gives it (disk, then a number without
// leading zeros): nothing from outside picks another path, and one disk has
// one name.
std::optional<QString> claimPath(const QString& diskIdentifier);

// The folder the Linux helper keeps its claims in; both sides name this one.
inline constexpr char linuxClaimFolder[] = "/run/quorvel/claims";

}  // namespace quorvel::platform
