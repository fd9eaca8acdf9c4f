// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorvel::cli {

// The exit statuses the manual page and --help document.
enum ExitCode : int {
  done = 0,
  failed = 1,
  usage = 2,
  refused = 3,       // the disk rules (not a listed external disk, a big drive, too small), or what the image can't make
  notAllowed = 4,    // consent refused, the question answered no, or no terminal to ask on
  checkFailed = 5,   // the image doesn't match its publisher's checksum
  interrupted = 130, // Ctrl+C
};

}  // namespace quorvel::cli
