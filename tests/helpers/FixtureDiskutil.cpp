// SPDX-License-Identifier: GPL-3.0-or-later
// fixture_diskutil ROOT ARGUMENTS…: the disk tool's answers for a fixture
// tree; its actions go to udisks2 on whatever bus DBUS_SYSTEM_BUS_ADDRESS names.
#include "DiskActions.h"
#include "Dispatch.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 2) return 2;
  return quorvel::diskutil::runDiskutil(arguments.mid(2), arguments[1], quorvel::diskutil::udisksActions);
}
