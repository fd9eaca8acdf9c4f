// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BlockDevices.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvel::diskutil {

// The authopen stand-in, as Quorvel calls it (run as root, through pkexec
// or by a root process), in one of two forms:
//   authopen -stdoutpipe -extauth -o 2 /dev/rdiskN
//   authopen -stdoutpipe -extauth -o 66 -m 0600 /run/quorvel/claims/diskN
// Either takes the 32-byte authorization form on standard input (on Linux
// the writer sends 32 zero bytes and nothing more) and passes a descriptor
// over standard output (a socket) with SCM_RIGHTS; a refusal says why on
// standard error. Returns the exit status.
//
// The first opens the whole disk whose diskseq is N read-write and
// exclusively, and checks that the open descriptor is that disk. Its consent
// names no device, so it refuses optical, internal, virtual and system disks
// itself. The disks are scanned (`scan`) only once the form has come: the
// writer starts the tool early and sends the form when the stick's volumes
// are unmounted.
//
// The second (66: O_RDWR | O_CREAT) opens disk N's claim file in the claims
// folder (see DiskClaimTarget.h), making the folders (0755) and the file
// (0600) as root's where missing, and accepts nothing there but folders and
// a plain file of root's that no one else may write: only root can create,
// open, and so lock, a claim. It touches no device, so it checks no disk.
int runAuthopen(const std::vector<std::string>& arguments, const std::function<System()>& scan);

}  // namespace quorvel::diskutil
