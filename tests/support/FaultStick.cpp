// SPDX-License-Identifier: GPL-3.0-or-later
#include "FaultStick.h"

#include "core/system/ToolRunner.h"
#include "platform/ChildProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel::fakes {

// Runs a helper process that serves one file of the given size under directory_/mount, and holds
// the constructor until that file shows. A failure isn't thrown or reported: mounted_ stays false
// when the helper doesn't start or the file doesn't appear within ten seconds. The destructor
// takes the mount down before directory_ removes its folder.
FaultStick::FaultStick(qint64 size, const QStringList& options) {
  const QString mountPoint = directory_.filePath(QStringLiteral("mount"));
  QDir().mkpath(mountPoint);
  // Started as the core starts its children, so thread checkers follow it.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  server_ = platform::ChildProcess::start(QStringLiteral(QUORVEL_TEST_HELPERS "/fault_stick"),
                                          QStringList{mountPoint, QStringLiteral("--size"), QString::number(size)} + options,
                                          {.standardOutput = quiet});
  ::close(quiet);
  if (!server_) return;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 10'000) {
    // A path that doesn't exist yet has size 0, so a nonzero size matches only once the helper
    // serves it. A new QFileInfo each round avoids a cached answer.
    if (QFileInfo(path()).size() == size) {
      mounted_ = true;
      return;
    }
    QThread::msleep(20);
  }
}

FaultStick::~FaultStick() {
  const QStringList unmount{QStringLiteral("-u"), QStringLiteral("-z"), directory_.filePath(QStringLiteral("mount"))};
  runTool(QStringLiteral("/usr/bin/fusermount3"), unmount);
  // Unmounted lazily, the server ends by itself; the request makes sure.
  if (server_) {
    server_->terminate();
    // Waits for the server's end, as directory_ is deleted right after this body.
    server_->wait();
  }
}

QByteArray FaultStick::contents(qint64 offset, qint64 length) const {
  QFile file(path());
  if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) return {};
  return file.read(length);
}

}  // namespace quorvel::fakes
