// SPDX-License-Identifier: GPL-3.0-or-later
// diskutil-udisks: the disk tool for a desktop user, its actions carried out
// by udisks2 over the system bus (which asks polkit). The disk tool hands
// its actions to this program.
#include "DiskActions.h"
#include "Dispatch.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  return quorvel::diskutil::runDiskutil(QCoreApplication::arguments().mid(1), QStringLiteral("/"),
                                        quorvel::diskutil::udisksActions);
}
