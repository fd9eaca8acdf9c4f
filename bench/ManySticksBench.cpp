// SPDX-License-Identifier: GPL-3.0-or-later
// Several sticks from one command: quorvel-cli writing the same image to 1,
// 2, 4, 8 and 16 loop devices at once, each throttled to the same speed of its own
// (blkio, both ways, as separate USB sticks), a raw and an xz-compressed disk
// image. Time against one stick alone, CPU, peak memory. Needs root.
//   many_sticks_bench [ROUNDS] [MEBIBYTES] [MB/S]   (defaults: 1 512 40)
// With QUORVEL_BENCH_BASELINE=PATH another quorvel-cli writes each row beside this one.
#include "LoopDevice.h"
#include "Measure.h"
#include "RecordingScript.h"
#include "Statistics.h"
#include "Throttle.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace quorvel;
using namespace quorvel::fakes;
using quorvel::bench::measure;
using quorvel::bench::median;
using quorvel::bench::Sample;
using quorvel::bench::Throttle;

// Builds one image in two forms, raw and xz, and sixteen throttled loop devices, then times the
// command over growing prefixes of that device list. The runs fill rows of samples, and the table
// is printed only after the last run, because its ratio column looks up another row.
int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  // Text that isn't a number reads as 0 and, like a negative count, is raised to one round.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const qint64 mebibytes = argc > 2 ? std::atoll(argv[2]) : 512;
  const qint64 speed = argc > 3 ? std::atoll(argv[3]) : 40;
  const qint64 size = mebibytes * 1024 * 1024;

  QTemporaryDir directory;
  // A disk image's mix: per 4 MiB, 1 MiB random, 1 MiB text-like, 2 MiB zeros.
  const QString raw = directory.filePath(QStringLiteral("disk.img"));
  // Each pass of the loop adds 4 MiB, so 512 gives 128 passes, and a size that isn't a multiple of
  // 4 is rounded down: 510 gives 127 passes, 508 MiB. 786432 bytes become exactly 1048576
  // characters in base64, the full 1 MiB. xz needs -k because the raw file is measured too.
  const ToolOutput made = runTool(QStringLiteral("/bin/bash"),
      {QStringLiteral("-c"), QStringLiteral("for i in $(seq %1); do head -c 1M /dev/urandom; head -c 786432 /dev/urandom | base64 -w0 | head -c 1M;"
                                            " head -c 2M /dev/zero; done > '%2' && xz -T2 -3 -k '%2'").arg(mebibytes / 4).arg(raw)});
  if (made.code != 0) {
    std::fprintf(stderr, "can't make the image\n");
    return 1;
  }
  std::vector<std::unique_ptr<LoopDevice>> loops;
  QStringList devices;
  QStringList names;
  // The largest count must stay last, since it sets how many devices are made, and 1 must stay in
  // the list, since the ratio column divides by its row.
  const std::vector<int> counts{1, 2, 4, 8, 16};
  for (int index = 0; index < counts.back(); ++index) {
    // Each device is 64 MiB larger than the requested image size. The vector owns the devices
    // until main returns.
    loops.push_back(std::make_unique<LoopDevice>(size + 64 * 1024 * 1024, true));
    if (!loops.back()->isValid()) {
      std::fprintf(stderr, "no loop device (run as root)\n");
      return 1;
    }
    devices << loops.back()->device();
    names << QFileInfo(loops.back()->device()).fileName();
  }
  const QByteArray all = names.join(u',').toUtf8();
  RecordingScript diskTool("diskutil", "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " + all + " \"$@\"\n");
  RecordingScript authopen("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + all + " \"$@\"\n");
  // The speed is in decimal megabytes: at 40, one pass over 512 MiB (536870912 bytes) takes at
  // least 13.4 s, so write and read-back take about 27 s.
  Throttle throttle(devices, speed * 1'000'000);
  if (!throttle.isActive()) {
    std::fprintf(stderr, "can't throttle the loop devices (needs root and cgroup v1 blkio)\n");
    return 1;
  }
  if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
    std::printf("Node peer sits out: not installed (its multi-destination write would be the row beside)\n");

  const QString timeFile = directory.filePath(QStringLiteral("time"));
  struct Row {
    QString build;
    QString format;
    int sticks;
    std::vector<Sample> samples;
  };
  // Index 0 is this build, and the row labels below rely on that order.
  QStringList builds{QStringLiteral(QUORVEL_STAGE_BIN "/quorvel-cli")};
  if (const QString baseline = qEnvironmentVariable("QUORVEL_BENCH_BASELINE"); !baseline.isEmpty()) builds << baseline;
  std::vector<Row> rows;
  for (const QString& image : {raw, raw + QStringLiteral(".xz")}) {
    for (const int sticks : counts) {
      // The builds are the inner loop, so both write the same image to the same devices one right
      // after the other.
      for (qsizetype build = 0; build < builds.size(); ++build) {
        Row row{build == 0 ? QStringLiteral("Quorvel") : QStringLiteral("before"),
                image.endsWith(QStringLiteral(".xz")) ? QStringLiteral("xz") : QStringLiteral("raw"), sticks, {}};
        for (int round = 0; round < rounds; ++round) {
          QStringList command{builds[build], QStringLiteral("--disk-tool"), diskTool.path(), QStringLiteral("--authopen"),
                              authopen.path(), QStringLiteral("write"), QStringLiteral("--yes"), QStringLiteral("--quiet"), image};
          command << devices.mid(0, sticks);
          // A failed run leaves no sample, so the medians cover only the rounds that succeeded.
          if (const auto sample = measure(command, timeFile)) {
            row.samples.push_back(*sample);
            std::printf("%s, %s, %d stick(s), round %d: %.2f s\n", qPrintable(row.build), qPrintable(row.format), sticks,
                        round + 1, sample->seconds);
            std::fflush(stdout);
          }
        }
        rows.push_back(row);
      }
    }
  }

  std::printf("\n%lld MiB disk image, each stick at %lld MB/s both ways, write + read-back, %d round(s) each\n", mebibytes, speed,
              rounds);
  std::printf("%-8s %-6s %7s %9s %14s %8s %9s\n", "build", "image", "sticks", "median s", "× one stick", "CPU s", "peak MiB");
  for (const Row& row : rows) {
    if (row.samples.empty()) continue;
    std::vector<double> seconds, cpu;
    // Memory is reported as the worst round, while time and CPU are medians.
    qint64 peak = 0;
    for (const Sample& sample : row.samples) {
      seconds.push_back(sample.seconds);
      cpu.push_back(sample.cpuSeconds);
      peak = std::max(peak, sample.peakKilobytes);
    }
    // Stays 0 when the one-stick runs of this build and format all failed, and the ratio is then
    // printed as 0.000. The one-stick row finds itself and shows 1.000; 29.7 s against 27 s alone
    // would show 1.100.
    double alone = 0;
    for (const Row& other : rows) {
      if (other.build == row.build && other.format == row.format && other.sticks == 1 && !other.samples.empty()) {
        std::vector<double> first;
        for (const Sample& sample : other.samples) first.push_back(sample.seconds);
        alone = median(first);
      }
    }
    std::printf("%-8s %-6s %7d %9.2f %14.3f %8.2f %9.1f\n", qPrintable(row.build), qPrintable(row.format), row.sticks,
                median(seconds), alone > 0 ? median(seconds) / alone : 0.0, median(cpu), static_cast<double>(peak) / 1024.0);
  }
  return 0;
}
