// SPDX-License-Identifier: GPL-3.0-or-later
// Linux stand-in for macOS's diskutil: the same command lines and the same
// property-list answers, read from sysfs and the mount table.
#include "Dispatch.h"

#include <QCoreApplication>

#include <unistd.h>

int main(int argc, char* argv[]) {
  using quorvel::diskutil::Actions;
  QCoreApplication application(argc, argv);
  // Root acts directly; a desktop user through udisks2 and polkit.
  return quorvel::diskutil::runDiskutil(QCoreApplication::arguments().mid(1), QStringLiteral("/"),
                                        geteuid() == 0 ? Actions::direct : Actions::udisks);
}
