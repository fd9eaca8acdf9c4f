// SPDX-License-Identifier: GPL-3.0-or-later
// Linux stand-in for macOS's authopen; see PrivilegedOpen.h.
#include "PrivilegedOpen.h"

int main(int argc, char* argv[]) {
  using namespace quorvel::diskutil;
  // The disks as they are when the form comes; labels are not needed, so nothing is probed.
  return runAuthopen(std::vector<std::string>(argv + 1, argv + argc), [] { return System::scan(QStringLiteral("/")); });
}
