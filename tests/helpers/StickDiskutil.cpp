// SPDX-License-Identifier: GPL-3.0-or-later
// stick_diskutil LOOP[,LOOP…] ARGUMENTS…: the real disk tool on this machine,
// except that loop device LOOP (loop7) and its partitions count as an
// external USB stick (several, comma-separated: as many sticks). Lets a test write a loop device through the real erase, mount and
// eject code. Built for the tests only; never staged or installed.
#include "DiskActions.h"
#include "Dispatch.h"
#include "LabelProbe.h"
#include "LoopAsStick.h"

#include <QCoreApplication>

#include <unistd.h>

int main(int argc, char* argv[]) {
  using namespace quorvel::diskutil;
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 2) return 2;
  System system = System::scan(QStringLiteral("/"));
  presentAsStick(system, arguments[1]);
  if (geteuid() == 0) probeLabels(system, devicesToLabel(system, arguments.mid(2)));
  return runDiskutil(arguments.mid(2), system, geteuid() == 0 ? directActions : udisksActions);
}
