#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace quorvel::platform {

// A child process whose standard output and standard error share one pipe,
// read by its owner while another thread may ask it to terminate. Owned by
// the starting thread; `terminate` is the one call that is safe from any
// thread, and it never reaches another process once this one has been reaped.
class ChildProcess {
public:
  // Starts `path` with exactly `arguments`; absent when it can't be started.
  static std::shared_ptr<ChildProcess> start(const QString& path, const QStringList& arguments);

  ~ChildProcess();  // terminates and reaps a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Blocks until the child writes something; empty once its output has ended.
  QByteArray readChunk();

  // Waits for the child to end: its exit status, or 128 + the signal that ended it.
  int wait();

  // Asks the child to end (SIGTERM). Any thread; does nothing once it has been reaped.
  void terminate();

private:
  ChildProcess(int processId, int output, int handle);

  int processId_;
  int output_;   // reading end of the shared pipe
  int handle_;   // a pidfd on Linux (signals never reach a reused PID); -1 elsewhere
  int status_ = -1;
  std::atomic<bool> reaped_ = false;
};

}  // namespace quorvel::platform
