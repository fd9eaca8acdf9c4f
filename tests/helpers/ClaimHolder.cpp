// SPDX-License-Identifier: GPL-3.0-or-later
// claim_holder DISK: takes Quorvel's claim on DISK as whoever runs it, says
// how that went ("held", "busy", "gone", "failed"), and holds it until its
// standard input ends. Another user's Quorvel, for the tests.
#include "core/disks/DiskClaim.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const quorvel::DiskClaim claim(QString::fromLocal8Bit(argv[1]));
  const char* said[] = {"held", "busy", "gone", "failed"};
  std::printf("%s\n", said[static_cast<int>(claim.state())]);
  std::fflush(stdout);
  char byte = 0;
  while (::read(0, &byte, 1) > 0) {
  }
  return 0;
}
