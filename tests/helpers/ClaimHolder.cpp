// SPDX-License-Identifier: GPL-3.0-or-later
// For the tests, as whoever runs it; each form holds what it got until its
// standard input ends.
//
// claim_holder PATH…: all a user can hold on each PATH: an exclusive flock
// on it, opened as a folder, or as a file (created where the user may). One
// line a path: "held PATH", or "refused PATH: why".
//
// claim_holder --quorvel AUTHOPEN DISK: another Quorvel's job on DISK, as
// far as the machine-wide claim, through the privileged-open tool AUTHOPEN.
// One line: "held", "busy", or "refused: what the job would say".
#include "core/jobs/StickAccess.h"
#include "core/words/JobWords.h"
#include "platform/Locations.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

int openAsUser(const char* path) {
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) return folder;
  const int file = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (file >= 0) return file;
  return ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

void waitForEnd() {
  char byte = 0;
  while (::read(0, &byte, 1) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--quorvel") == 0) {
    QCoreApplication application(argc, argv);
    auto locations = quorvel::platform::productionLocations();
    locations.authopen = QString::fromLocal8Bit(argv[2]);
    quorvel::platform::installLocations(locations);
    const quorvel::UsbDisk disk{.id = QString::fromLocal8Bit(argv[3])};
    const auto claimed = quorvel::StickAccess::claim(disk, {}, {}, [] { return false; });
    if (std::holds_alternative<quorvel::StickAccess::Claim>(claimed)) {
      std::printf("held\n");
    } else {
      const quorvel::JobEvent& end = std::get<quorvel::JobEvent>(claimed);
      if (end.failureKind() == quorvel::JobFailure::Kind::stickBusy) std::printf("busy\n");
      else std::printf("refused: %s\n", qPrintable(quorvel::failureText(end.failure.value_or(quorvel::JobFailure{}))));
    }
    std::fflush(stdout);
    waitForEnd();
    return 0;
  }
  if (argc < 2) return 2;
  std::vector<int> held;
  for (int index = 1; index < argc; ++index) {
    const int descriptor = openAsUser(argv[index]);
    if (descriptor < 0 || ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      std::printf("refused %s: %s\n", argv[index], std::strerror(errno));
      if (descriptor >= 0) ::close(descriptor);
      continue;
    }
    std::printf("held %s\n", argv[index]);
    held.push_back(descriptor);
  }
  std::fflush(stdout);
  waitForEnd();
  return 0;
}
