// SPDX-License-Identifier: GPL-3.0-or-later
// Linux stand-in for macOS's diskutil: the same command lines and the same
// property-list answers, read from sysfs and the mount table.
#include "DiskActions.h"
#include "Dispatch.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// diskutil-udisks, beside this program: the same tool acting through
// udisks2. Kept apart so the answers, asked for far more often, load
// nothing of the system bus.
[[noreturn]] void actThroughUdisks(char* argv[]) {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string program = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
  program = program.substr(0, program.rfind('/') + 1) + "diskutil-udisks";
  argv[0] = program.data();
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "%s didn't start\n", program.c_str());
  ::_exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace quorvel::diskutil;
  QStringList arguments;
  for (int index = 1; index < argc; ++index) arguments.append(QString::fromLocal8Bit(argv[index]));
  const bool root = geteuid() == 0;
  // Root acts directly; a desktop user through udisks2 and polkit.
  if (!onlyReads(arguments) && !root) actThroughUdisks(argv);
  // The application object costs an answer more than the answer itself;
  // only the actions (programs run) need it.
  std::optional<QCoreApplication> application;
  if (!onlyReads(arguments)) application.emplace(argc, argv);
  return runDiskutil(arguments, QStringLiteral("/"), root ? directActions : nullptr);
}
