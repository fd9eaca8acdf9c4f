// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Beside.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

namespace quorvel::cli {

// Spins a local event loop until the worker's finished signal quits it; connecting before start()
// keeps a quick finish from being missed.
void runBeside(const std::function<void()>& work) {
  QEventLoop loop;
  std::unique_ptr<QThread> thread(QThread::create(work));
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
  thread->start();
  loop.exec();
  thread->wait();
}

}  // namespace quorvel::cli
