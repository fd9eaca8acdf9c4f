// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace quorvel::platform {

// A child process whose standard output and standard error share one pipe,
// read by its owner while another thread may ask it to terminate. Owned by
// the starting thread; `terminate` is the one call that is safe from any
// thread, and it never reaches another process once this one has been reaped.
class ChildProcess {
public:
  // Where the child's standard streams go besides the default: standard
  // output and error to the one pipe `readChunk` reads, standard input
  // inherited.
  struct Channels {
    int standardOutput = -1;   // a descriptor to be the child's standard output; the pipe then carries standard error only
    bool writableInput = false;  // a pipe the owner writes with `writeInput`
    bool ownGroup = false;       // the child leads a process group of its own, which `signalGroup` reaches
  };

  // Starts `path` with exactly `arguments`; absent when it can't be started.
  // Started without Qt's process machinery, so thread checkers follow it.
  static std::shared_ptr<ChildProcess> start(const QString& path, const QStringList& arguments, Channels channels);
  static std::shared_ptr<ChildProcess> start(const QString& path, const QStringList& arguments) {
    return start(path, arguments, Channels{});
  }

  // Writes all of `bytes` to the child's standard input, then closes it.
  bool writeInputAndClose(const QByteArray& bytes);
  // Writes all of `bytes` to the child's standard input: false once the
  // child reads no more (never a SIGPIPE). `closeInput` ends its input.
  bool writeInput(QByteArrayView bytes);
  void closeInput();

  ~ChildProcess();  // terminates and reaps a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Blocks until the child writes something; empty once its output has ended.
  QByteArray readChunk();

  // Waits for the child to end: its exit status, or 128 + the signal that ended it.
  int wait();

  // Asks the child to end (SIGTERM). Any thread; does nothing once it has been reaped.
  void terminate();

  // As `readChunk`, but absent when nothing came within `milliseconds`.
  std::optional<QByteArray> readChunkWithin(int milliseconds);
  // Whether the child has ended within `milliseconds`; left unreaped, so
  // that its group can still be signalled. `wait` then returns at once.
  bool endedWithin(int milliseconds);
  // Sends `signal` to the child and, where it leads one, to its process
  // group: whatever it started too. The owner's thread only, before `wait`,
  // so that the group's number can't have been reused.
  void signalGroup(int signal);

  // Gives up on a child that doesn't end (stuck in the kernel on a hung
  // device): a thread of its own reaps it whenever it ends and closes its
  // descriptors then. The caller waits no more.
  static void abandon(std::shared_ptr<ChildProcess> child);

private:
  ChildProcess(int processId, int output, int input, int handle);

  int processId_;
  bool ownGroup_ = false;
  int output_;   // reading end of the shared pipe
  int input_;    // writing end of the child's standard input, or -1
  int handle_;   // a pidfd on Linux (signals never reach a reused PID); -1 elsewhere
  int status_ = -1;
  std::atomic<bool> reaped_ = false;
};

}  // namespace quorvel::platform
