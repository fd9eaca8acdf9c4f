// SPDX-License-Identifier: GPL-3.0-or-later
#include "PtyProcess.h"

#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace quorvel::fakes {

// Runs a program on a pseudo-terminal of 40 rows by 160 columns and gathers what it prints. start
// forks the child and gives the object its process number and the terminal's descriptor. waitFor
// and wait both draw output through readSome into one buffer, and the status wait records tells
// the destructor whether the child must still be killed and reaped.
std::unique_ptr<PtyProcess> PtyProcess::start(const QString& program, const QStringList& arguments) {
  // Everything the child needs, made before fork: it may only exec after.
  std::vector<QByteArray> words{QFile::encodeName(program)};
  for (const QString& argument : arguments) words.push_back(argument.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 160;
  int terminal = -1;
  const pid_t process = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (process < 0) return nullptr;
  if (process == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return std::unique_ptr<PtyProcess>(new PtyProcess(process, terminal));
}

PtyProcess::~PtyProcess() {
  // Still -1 when wait never reaped the child. Once reaped, its number may pass to another process
  // and must not be signalled.
  if (status_ < 0) {
    ::kill(process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
  }
  ::close(terminal_);
}

bool PtyProcess::readSome(int milliseconds) {
  pollfd ready{terminal_, POLLIN, 0};
  // A quiet terminal counts as open, so false comes only from the read below.
  if (::poll(&ready, 1, milliseconds) <= 0) return true;
  char buffer[4096];
  const ssize_t got = ::read(terminal_, buffer, sizeof buffer);
  if (got <= 0) return false;  // the other side closed: the program ended
  output_.append(buffer, got);
  return true;
}

bool PtyProcess::waitFor(const QByteArray& text, int seconds) {
  QElapsedTimer clock;
  clock.start();
  while (!output_.contains(text)) {
    if (clock.elapsed() > seconds * 1000 || !readSome(100)) return output_.contains(text);
  }
  return true;
}

void PtyProcess::type(const QByteArray& keys) { (void)::write(terminal_, keys.constData(), static_cast<size_t>(keys.size())); }

int PtyProcess::wait(int seconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < seconds * 1000) {
    const bool open = readSome(100);
    int status = 0;
    if (::waitpid(process_, &status, WNOHANG) == process_) {
      // Words written just before the exit may still be in the terminal.
      while (readSome(50)) {
        if (!readSome(0)) break;
      }
      // An exit with 3 gives 3; a death by SIGKILL, signal 9, gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    // A closed terminal makes readSome return at once, so without the pause this loop would spin.
    if (!open) ::usleep(20'000);
  }
  return -1;
}

}  // namespace quorvel::fakes
