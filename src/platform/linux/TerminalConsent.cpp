// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminalConsent.h"

#include "platform/ChildProcess.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quorvel::platform {

TerminalConsent::TerminalConsent() {
  constexpr auto program = "/usr/bin/pkttyagent";
  if (geteuid() == 0 || !QFile::exists(QString::fromLatin1(program)) || !isatty(STDIN_FILENO)) return;
  // The agent closes its standard output once it is registered: until then
  // a question polkit asks would find no one to ask it.
  int registered[2];
  if (::pipe2(registered, O_CLOEXEC) != 0) return;
  ChildProcess::Channels channels;
  channels.standardOutput = registered[1];
  // --fallback: a desktop's own agent, where there is one, keeps asking.
  QStringList command{QString::fromLatin1(program), QStringLiteral("--process"), QString::number(getpid()),
                      QStringLiteral("--fallback"), QStringLiteral("--notify-fd"), QStringLiteral("1")};
  // Ended with this process however it ends, a kill -9 too: an agent left
  // registered for a process that is gone would linger for the session.
  constexpr auto setpriv = "/usr/bin/setpriv";
  if (QFile::exists(QString::fromLatin1(setpriv)))
    command = QStringList{QString::fromLatin1(setpriv), QStringLiteral("--pdeathsig"), QStringLiteral("TERM")} + command;
  agent = ChildProcess::start(command.first(), command.mid(1), channels);
  ::close(registered[1]);
  pollfd waiting{registered[0], POLLIN, 0};
  char byte = 0;
  while (agent && ::poll(&waiting, 1, 5000) > 0 && ::read(registered[0], &byte, 1) > 0) {
  }
  ::close(registered[0]);
}

TerminalConsent::~TerminalConsent() {
  if (agent) agent->terminate();
}

}  // namespace quorvel::platform
