// SPDX-License-Identifier: GPL-3.0-or-later
// What the idle window costs: the staged application (offscreen) with the
// staged disk tool, on this machine's own disks, for SECONDS; CPU of the
// window and every disk-tool run it waited for, as a share of one core.
//   idle_window_bench [SECONDS] [ROUNDS]   (default 60 and 2; goal: ≤ 1 %)
// With QUORVEL_BENCH_BASELINE=PATH another build's application runs in turn
// with this one (never both at once: the window is one per user).
#include "Statistics.h"

#include "core/system/ToolRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace quorvel;

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  struct Build {
    const char* name;
    QString application;
    std::vector<double> shares;
  };
  std::vector<Build> builds{{"Quorvel", QStringLiteral(QUORVEL_STAGE_BIN "/quorvel"), {}}};
  if (const QString baseline = qEnvironmentVariable("QUORVEL_BENCH_BASELINE"); !baseline.isEmpty())
    builds.push_back({"baseline", baseline, {}});

  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());  // its log goes there
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QString timeFile = home.filePath(QStringLiteral("time"));
  for (int round = 0; round < rounds; ++round) {
    for (Build& build : builds) {
      // timeout ends the window; GNU time counts it with everything it waited for.
      runTool(QStringLiteral("/usr/bin/time"), {QStringLiteral("-o"), timeFile, QStringLiteral("-f"), QStringLiteral("%e %U %S"),
                                                QStringLiteral("timeout"), QString::number(seconds), build.application});
      QFile file(timeFile);
      if (!file.open(QIODevice::ReadOnly)) return 1;
      const QList<QByteArray> fields = file.readAll().trimmed().split('\n').last().split(' ');
      if (fields.size() != 3) return 1;
      const double share = (fields[1].toDouble() + fields[2].toDouble()) / fields[0].toDouble();
      build.shares.push_back(share);
      std::printf("round %d: %-9s %5.2f %% of a core over %.0f s\n", round + 1, build.name, share * 100, fields[0].toDouble());
      std::fflush(stdout);
    }
  }
  std::printf("\nidle window, %d s, %d rounds: median share of one core\n", seconds, rounds);
  for (const Build& build : builds)
    std::printf("%-9s %5.2f %%\n", build.name, bench::median(build.shares) * 100);
  if (builds.size() == 2)
    std::printf("ratio Quorvel / baseline: %.3f\n", bench::median(builds[0].shares) / bench::median(builds[1].shares));
  return 0;
}
