// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProcessHandle.h"

namespace quorvel::platform {

// Reports process handles as unavailable: opening gives -1, signalling gives false.
int openProcessHandle(int) { return -1; }
bool signalThroughHandle(int, int) { return false; }

}  // namespace quorvel::platform
