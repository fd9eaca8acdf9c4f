// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorvel::platform {

// A handle that names one process for as long as it is open (Linux pidfd), so
// that a signal can never reach a later process that reused the id; -1 where
// the platform has none.
int openProcessHandle(int processId);
bool signalThroughHandle(int handle, int signal);

}  // namespace quorvel::platform
