// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChildProcess.h"
#include "platform/ProcessHandle.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <thread>
#include <vector>


extern char** environ;

namespace quorvel::platform {

std::shared_ptr<ChildProcess> ChildProcess::start(const QString& path, const QStringList& arguments, Channels channels) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return nullptr;
  int input[2] = {-1, -1};
  if (channels.writableInput && ::pipe2(input, O_CLOEXEC) != 0) {
    ::close(pipe[0]);
    ::close(pipe[1]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (channels.writableInput) posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, channels.standardOutput >= 0 ? channels.standardOutput : pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
  // The child starts with no blocked signals and default handlers, whatever
  // the starting thread had, so that a stop's SIGTERM always reaches it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGTERM, SIGINT, SIGPIPE, SIGHUP}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (channels.ownGroup) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);

  const QByteArray program = QFile::encodeName(path);
  std::vector<QByteArray> encoded{program};
  for (const QString& argument : arguments) encoded.push_back(argument.toUtf8());
  std::vector<char*> argv;
  for (QByteArray& item : encoded) argv.push_back(item.data());
  argv.push_back(nullptr);

  pid_t processId = -1;
  const int error = ::posix_spawn(&processId, program.constData(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipe[1]);
  if (input[0] >= 0) ::close(input[0]);
  if (error != 0) {
    ::close(pipe[0]);
    if (input[1] >= 0) ::close(input[1]);
    return nullptr;
  }
  auto child = std::shared_ptr<ChildProcess>(new ChildProcess(processId, pipe[0], input[1], openProcessHandle(processId)));
  child->ownGroup_ = channels.ownGroup;
  return child;
}

ChildProcess::ChildProcess(int processId, int output, int input, int handle)
    : processId_(processId), output_(output), input_(input), handle_(handle) {}

bool ChildProcess::writeInput(QByteArrayView bytes) {
  if (input_ < 0) return false;
  // A child that stopped reading (it ended, or closed its input) would end
  // this process by SIGPIPE: held back for this thread, the write fails
  // with EPIPE, and the signal it left pending is taken away.
  sigset_t pipeSignal;
  sigset_t before;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  qsizetype done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t put = ::write(input_, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ok = false;
      if (errno == EPIPE) {
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now);
      }
      break;
    }
    done += put;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ok;
}

void ChildProcess::closeInput() {
  if (input_ < 0) return;
  ::close(input_);
  input_ = -1;
}

bool ChildProcess::writeInputAndClose(const QByteArray& bytes) {
  const bool ok = writeInput(bytes);
  closeInput();
  return ok;
}

// The signal goes out before the wait, which would otherwise last until the child ended by itself.
ChildProcess::~ChildProcess() {
  if (!reaped_) {
    terminate();
    wait();
  }
  ::close(output_);
  if (input_ >= 0) ::close(input_);
  if (handle_ >= 0) ::close(handle_);
}

QByteArray ChildProcess::readChunk() {
  QByteArray chunk(65536, Qt::Uninitialized);
  for (;;) {
    const ssize_t count = ::read(output_, chunk.data(), static_cast<size_t>(chunk.size()));
    if (count < 0 && errno == EINTR) continue;
    // A read error gives an empty chunk just as the end of the output does.
    chunk.truncate(count > 0 ? count : 0);
    return chunk;
  }
}

int ChildProcess::wait() {
  if (reaped_) return status_;
  int raw = 0;
  pid_t reaped = -1;
  do {
    reaped = ::waitpid(processId_, &raw, 0);
  } while (reaped < 0 && errno == EINTR);
  // An exit with 3 gives 3, an end by SIGTERM (15) gives 143. If waitpid fails, the status stays
  // -1, and later calls return that without waiting again.
  if (reaped == processId_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  reaped_ = true;
  return status_;
}

void ChildProcess::terminate() {
  // The pidfd keeps naming this child even after it has been reaped, when
  // signalling it simply fails. Without one, the PID is signalled instead.
  if (handle_ >= 0) {
    signalThroughHandle(handle_, SIGTERM);
    return;
  }
  if (!reaped_) ::kill(processId_, SIGTERM);
}

std::optional<QByteArray> ChildProcess::readChunkWithin(int milliseconds) {
  pollfd ready{.fd = output_, .events = POLLIN, .revents = 0};
  int count = 0;
  do {
    count = ::poll(&ready, 1, milliseconds);
  } while (count < 0 && errno == EINTR);
  if (count == 0) return std::nullopt;
  // Readable, at its end, or failed: a read tells which without blocking.
  return readChunk();
}

bool ChildProcess::endedWithin(int milliseconds) {
  if (reaped_) return true;
  // Asked every few milliseconds: portable, and only while a stop is under way or the output has ended.
  constexpr int step = 10;
  for (int waited = 0;; waited += step) {
    siginfo_t info{};
    int result = 0;
    do {
      result = ::waitid(P_PID, static_cast<id_t>(processId_), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    // ECHILD: reaped elsewhere, which only this object does; taken as ended.
    if (result < 0 || info.si_pid == processId_) return true;
    if (waited >= milliseconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
  }
}

void ChildProcess::signalGroup(int signal) {
  if (reaped_) return;
  // Unreaped, the child keeps its number, and so does its group.
  if (ownGroup_ && ::kill(-processId_, signal) == 0) return;
  ::kill(processId_, signal);
}

void ChildProcess::abandon(std::shared_ptr<ChildProcess> child) {
  if (!child) return;
  std::thread([child = std::move(child)]() mutable {
    child->wait();
    child.reset();
  }).detach();
}

}  // namespace quorvel::platform
