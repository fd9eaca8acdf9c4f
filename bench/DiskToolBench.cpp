// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the disk tool answers, as the core asks it: `info -plist /` run
// 9 times (the median, wall and CPU, each run a whole process), on this
// machine as it is and again with a dead stick on it (a loop device over a
// FUSE file whose every read hangs). Then listings that take the dead stick
// for a USB stick, and how many of their children are left hanging on it.
// The dead stick needs root and FUSE; run under `taskset -c 0,1` for a
// 2-core machine.
//   disk_tool_bench [DISKUTIL [STICK_DISKUTIL]]   (default: the staged tool, the tests' stick tool)
#include "FaultStick.h"
#include "LoopDevice.h"
#include "Statistics.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace quorvel;
using quorvel::bench::median;

namespace {

constexpr int runs = 9;

struct Run {
  double milliseconds = 0;
  double cpuMilliseconds = 0;
};

// One whole run, from its start to its reaping; its output thrown away.
std::optional<Run> runOnce(const QStringList& command) {
  std::vector<std::string> words;
  for (const QString& word : command) words.push_back(QFile::encodeName(word).toStdString());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return std::nullopt;
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "failed: %s\n", qPrintable(command.join(u' ')));
    return std::nullopt;
  }
  const auto milliseconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3; };
  return Run{wall, milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime)};
}

// A warm-up, then `runs` runs: the median wall and CPU time.
bool report(const char* what, const QStringList& command) {
  if (!runOnce(command)) return false;
  std::vector<double> walls, cpus;
  for (int run = 0; run < runs; ++run) {
    const auto measured = runOnce(command);
    if (!measured) return false;
    walls.push_back(measured->milliseconds);
    cpus.push_back(measured->cpuMilliseconds);
  }
  std::printf("%-58s median of %d: %7.1f ms wall %7.1f ms CPU\n", what, runs, median(walls), median(cpus));
  return true;
}

// Processes of `program` about `loop` (its first argument): what a listing left.
int left(const QString& program, const QString& loop) {
  int found = 0;
  for (const QString& process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile file(QStringLiteral("/proc/") + process + QStringLiteral("/cmdline"));
    if (process.toInt() <= 0 || !file.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> words = file.readAll().split('\0');
    if (words.size() > 1 && words[0] == QFile::encodeName(program) && words[1] == QFile::encodeName(loop)) ++found;
  }
  return found;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const QString tool = QFileInfo(arguments.value(1, QStringLiteral(QUORVEL_STAGE_LIBEXEC "/diskutil"))).absoluteFilePath();
  const QString stickTool = QFileInfo(arguments.value(2, QStringLiteral(QUORVEL_TEST_HELPERS "/stick_diskutil"))).absoluteFilePath();
  const QStringList info{tool, QStringLiteral("info"), QStringLiteral("-plist"), QStringLiteral("/")};
  if (!report("info -plist /", info)) return 1;

  auto dead = std::make_unique<fakes::FaultStick>(64 * 1024 * 1024, QStringList{QStringLiteral("--stall-reads-ms"), QStringLiteral("600000")});
  if (!dead->isValid()) {
    std::fprintf(stderr, "no dead stick (run as root, with FUSE)\n");
    return 1;
  }
  // Without partition scanning: the kernel's own scan would hang on it.
  const fakes::LoopDevice deadDisk(dead->path(), false);
  if (!deadDisk.isValid()) {
    std::fprintf(stderr, "no loop device (run as root)\n");
    return 1;
  }
  const QString loop = QFileInfo(deadDisk.device()).fileName();
  bool measured = report("info -plist /, a dead stick on the machine", info);

  // The dead stick as a stick: a listing probes its label.
  const QStringList list{stickTool, loop, QStringLiteral("list"), QStringLiteral("-plist"), QStringLiteral("external"),
                         QStringLiteral("physical")};
  const auto first = runOnce(list);
  measured = measured && first;
  if (first) std::printf("%-58s first run: %7.1f ms wall\n", "list -plist external physical, the dead stick listed", first->milliseconds);
  measured = measured && report("list -plist external physical, the dead stick listed", list);
  std::printf("children left hanging on the dead stick after %d listings: %d\n", runs + 2, left(stickTool, loop));

  // The stall ends before the loop device goes: detaching waits for its reads.
  dead.reset();
  QElapsedTimer clock;
  clock.start();
  while (left(stickTool, loop) > 0 && clock.elapsed() < 30'000) QThread::msleep(50);
  return measured ? 0 : 1;
}
