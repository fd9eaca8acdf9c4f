// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProcessHandle.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace quorvel::platform {

// The descriptor keeps meaning this process even after its number is reused; -1 with errno on
// failure.
int openProcessHandle(int processId) { return static_cast<int>(::syscall(SYS_pidfd_open, processId, 0)); }

bool signalThroughHandle(int handle, int signal) {
  return ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0;
}

}  // namespace quorvel::platform
