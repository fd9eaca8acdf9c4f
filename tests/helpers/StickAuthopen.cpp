// SPDX-License-Identifier: GPL-3.0-or-later
// stick_authopen LOOP[,LOOP…] ARGUMENTS…: the real authopen stand-in, except
// that loop device LOOP (or each of several) counts as an external USB stick. Built for the tests
// only; never staged or installed.
#include "LoopAsStick.h"
#include "PrivilegedOpen.h"

int main(int argc, char* argv[]) {
  using namespace quorvel::diskutil;
  if (argc < 2) return 2;
  const QString loop = QString::fromLocal8Bit(argv[1]);
  return runAuthopen(std::vector<std::string>(argv + 2, argv + argc), [&loop] {
    System system = System::scan(QStringLiteral("/"));
    presentAsStick(system, loop);
    return system;
  });
}
