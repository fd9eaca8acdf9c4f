// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BlockDevices.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvel::diskutil {

// The authopen stand-in, as Quorvel calls it (run as root, through pkexec
// or by a root process):
//   authopen -stdoutpipe -extauth -o 2 /dev/rdiskN
// Takes the 32-byte authorization form on standard input (on Linux the
// writer sends 32 zero bytes and nothing more), opens the whole disk whose
// diskseq is N read-write and exclusively, checks that the open descriptor
// is that disk, and passes it over standard output (a socket) with
// SCM_RIGHTS. Its consent names no device, so it refuses optical, internal,
// virtual and system disks itself, and says why on standard error. The
// disks are scanned (`scan`) only once the form has come: the writer starts
// the tool early and sends the form when the stick's volumes are unmounted.
// Returns the exit status.
int runAuthopen(const std::vector<std::string>& arguments, const std::function<System()>& scan);

}  // namespace quorvel::diskutil
