// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace quorvel::fakes {

// A program run on a pseudo-terminal of its own, as a user runs it: it sees
// a terminal on its standard streams, and Ctrl+C typed there reaches it as
// the terminal's interrupt.
class PtyProcess {
public:
  // Absent when it can't be started.
  static std::unique_ptr<PtyProcess> start(const QString& program, const QStringList& arguments);
  ~PtyProcess();

  // Reads until `text` has appeared (true) or `seconds` have passed.
  bool waitFor(const QByteArray& text, int seconds = 60);
  void type(const QByteArray& keys);
  void pressCtrlC() { type("\x03"); }
  // Reads to the end and reaps it: its exit status (128 + a signal's number), -1 when it outlived `seconds`.
  int wait(int seconds = 120);
  // Everything it wrote so far, as the terminal got it.
  const QByteArray& output() const { return output_; }

private:
  PtyProcess(int process, int terminal) : process_(process), terminal_(terminal) {}
  bool readSome(int milliseconds);

  int process_;
  int terminal_;
  QByteArray output_;
  int status_ = -1;
};

}  // namespace quorvel::fakes
