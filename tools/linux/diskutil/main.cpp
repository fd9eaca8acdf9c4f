// Linux stand-in for macOS's diskutil: the same command lines and the same
// property-list answers, read from sysfs and the mount table.
#include "Dispatch.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  return quorvel::diskutil::runDiskutil(QCoreApplication::arguments().mid(1), QStringLiteral("/"), true);
}
