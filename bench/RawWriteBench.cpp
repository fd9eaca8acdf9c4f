// SPDX-License-Identifier: GPL-3.0-or-later
// The raw write of a random image onto a loop device (direct I/O to its
// backing file, so it runs at the disk's speed), side by side with the device
// alone and with the peers that are installed, in the same run and on the same
// device, at several device speeds. Needs root (loop devices, blkio throttle).
//   raw_write_bench [--format xz|gzip|zstd|bzip2|sparse] [ROUNDS] [MEBIBYTES] [MB/S…]
// MB/S 0 is unthrottled; the default speeds are 0 200 40, each way. With
// --format the image is a disk image (random, text-like and empty stretches,
// compressing as an OS image does) in that container; the device alone writes
// it uncompressed, a shell pipeline decompresses into dd, and the tools that
// only take raw images sit out. With
// --format sparse the image is a board image with its block map (GPT, FAT
// boot, ext4 root 30 % full, tests/images/make-sparse-image.sh): Quorvel
// writes by the map and, as "Quorvel full", every byte; bmaptool copies by
// the same map and checks the ranges' digests as it reads them. With
// QUORVEL_BENCH_BASELINE=PATH another quorvel-cli runs beside this one.
// Every tool runs as a child under /usr/bin/time, in a rotating order:
//   device alone — dd bs=4M oflag=direct, then dd bs=4M iflag=direct (no check)
//   Quorvel      — quorvel-cli write --yes (the inspection, the disk rules,
//                  the writer and its check; test-only disk tool and authopen)
//   bmaptool     — bmaptool copy --nobmap (Debian's bmap-tools; writes only)
//   fio qd16     — fio, 1 MiB requests, 16 in flight, write then read (the device's limit)
//   Node peer    — bench/peers/node-write.js, when bench/peers/install has run
#include "LoopDevice.h"
#include "RecordingScript.h"

#include "Measure.h"
#include "Statistics.h"
#include "Throttle.h"

#include "core/checksums/RunningDigest.h"
#include "core/system/ToolRunner.h"
#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace quorvel;
using namespace quorvel::fakes;

using quorvel::bench::measure;
using quorvel::bench::median;
using quorvel::bench::Sample;
using quorvel::bench::Throttle;

namespace {

struct Tool {
  QString name;
  QString verifies;
  QStringList command;
};

// One Quorvel run with the moment each of its events arrived: where its time
// goes (the checks before writing, the write pass, the check pass, eject).
// `ejectMark` is the file its disk tool stamps when asked to eject.
void printTimeline(const QString& name, const QStringList& command, const QString& ejectMark) {
  QFile::remove(ejectMark);
  QElapsedTimer clock;
  clock.start();
  const qint64 startNanoseconds = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
  const auto process = platform::ChildProcess::start(command.first(), command.mid(1));
  if (!process) return;
  QByteArray pending;
  double writeStart = -1, checkStart = -1;
  for (QByteArray chunk = process->readChunk(); !chunk.isEmpty(); chunk = process->readChunk()) {
    pending += chunk;
    const double now = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // Each JSON line whole: its keys come in order, others between them.
    const auto began = [&pending](const char* phase) {
      for (const QByteArray& line : pending.split('\n')) {
        if (line.contains("\"done\":0,") && line.contains("\"event\":\"progress\"") &&
            line.contains("\"phase\":\"" + QByteArray(phase) + '"'))
          return true;
      }
      return false;
    };
    if (writeStart < 0 && began("write")) writeStart = now;
    if (checkStart < 0 && began("verify")) checkStart = now;
  }
  process->wait();
  const double end = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  QFile mark(ejectMark);
  const double eject = mark.open(QIODevice::ReadOnly)
                           ? static_cast<double>(mark.readAll().trimmed().toLongLong() - startNanoseconds) / 1e9
                           : end;
  std::printf("  %s timeline: start to first block %.2f s (disk checks, consent, unmount, open), write pass %.2f s,"
              " check pass %.2f s, eject %.2f s, in all %.2f s\n",
              qPrintable(name), writeStart, checkStart - writeStart, eject - checkStart, end - eject, end);
}

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// CPU seconds of one SHA-256 pass over a GiB on this machine, so the CPU
// column can be read against what the check's two passes must cost here.
double sha256SecondsPerGibibyte() {
  std::vector<char> bytes(64 * 1024 * 1024, 'x');
  QElapsedTimer clock;
  clock.start();
  RunningDigest digest(DigestAlgorithm::sha256);
  for (int pass = 0; pass < 4; ++pass) digest.add(bytes.data(), static_cast<qint64>(bytes.size()));
  digest.finish();
  return static_cast<double>(clock.nsecsElapsed()) / 1e9 * 4;  // 4 × 64 MiB = 1/4 GiB
}

}  // namespace

// The disk image for --format: per 4 MiB, 1 MiB random, 1 MiB of text-like
// data (base64 of random bytes) and 2 MiB of zeros; then `format` applied.
// Returns the compressed file's path, or "" when making it failed.
// How each container is made and undone by its own tools: the compressor,
// the file's suffix, and the pipelines that decompress it (the second, where
// installed, a parallel decoder).
struct Container {
  const char* name;
  const char* compress;
  const char* suffix;
  QStringList decompressors;
};
const Container* containerNamed(const QString& name) {
  static const Container containers[] = {
      {"xz", "xz -T2 -3 -c", ".xz", {"xz -T2 -dc"}},
      {"gzip", "gzip -6 -c", ".gz", {"gzip -dc"}},
      {"zstd", "zstd -T2 -10 -q -c", ".zst", {"zstd -dc"}},
      {"bzip2", "bzip2 -9 -c", ".bz2", {"bzip2 -dc", "lbzip2 -dc"}},
  };
  for (const Container& container : containers)
    if (name == QLatin1String(container.name)) return &container;
  return nullptr;
}

QString makeCompressedImage(const QString& raw, qint64 mebibytes, const QString& format) {
  const Container* container = containerNamed(format);
  if (!container) return {};
  const QString compressor = QString::fromLatin1(container->compress);
  const QString suffix = QString::fromLatin1(container->suffix);
  const QString script = QStringLiteral(
      "for i in $(seq %1); do head -c 1M /dev/urandom; head -c 786432 /dev/urandom | base64 -w0 | head -c 1M;"
      " head -c 2M /dev/zero; done > '%2' && %3 '%2' > '%2%4'").arg(mebibytes / 4).arg(raw, compressor, suffix);
  return runTool(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script}).code == 0 ? raw + suffix : QString();
}

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QString format;
  if (argc > 2 && std::strcmp(argv[1], "--format") == 0) {
    format = QString::fromLatin1(argv[2]);
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const qint64 mebibytes = argc > 2 ? std::atoll(argv[2]) : 1024;
  std::vector<qint64> speeds;
  for (int index = 3; index < argc; ++index) speeds.push_back(std::atoll(argv[index]));
  if (speeds.empty()) speeds = {0, 200, 40};
  const qint64 size = mebibytes * 1024 * 1024;
  const qint64 deviceSize = size + 64 * 1024 * 1024;

  QTemporaryDir directory;
  QString image = directory.filePath(QStringLiteral("random.iso"));
  QString written = image;  // what the tools are given; for --format, the compressed file
  const bool sparse = format == QStringLiteral("sparse");
  if (sparse) {
    image = written = directory.filePath(QStringLiteral("disk.img"));
    const ToolOutput made = runTool(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/images/make-sparse-image.sh"),
                                    {directory.path(), QString::number(mebibytes)});
    if (made.code != 0) {
      std::fprintf(stderr, "can't make the sparse image: %s\n", made.data.constData());
      return 1;
    }
  } else if (format.isEmpty()) {
    runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("head -c %1 /dev/urandom > '%2'").arg(size).arg(image)});
  } else {
    image = directory.filePath(QStringLiteral("disk.img"));
    written = makeCompressedImage(image, mebibytes, format);
    if (written.isEmpty()) {
      std::fprintf(stderr, "can't make the %s image\n", qPrintable(format));
      return 1;
    }
    std::printf("%s image: %lld bytes for %lld\n", qPrintable(format), static_cast<long long>(QFileInfo(written).size()),
                static_cast<long long>(size));
  }
  LoopDevice loop(deviceSize, true);
  if (!loop.isValid()) {
    std::fprintf(stderr, "no loop device (run as root)\n");
    return 1;
  }
  const QString device = loop.device();
  const QByteArray loopName = QFileInfo(device).fileName().toUtf8();
  RecordingScript diskTool("diskutil", "[[ \"$1\" == eject ]] && date +%s%N > \"$dir/eject\"\n"
                                       "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " + loopName + " \"$@\"\n");
  RecordingScript authopen("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + loopName + " \"$@\"\n");
  const QString timeFile = directory.filePath(QStringLiteral("time"));

  const QString readBack = QStringLiteral("dd if=%1 bs=4M iflag=direct count=%2 status=none of=/dev/null").arg(device).arg(mebibytes / 4);
  std::vector<Tool> tools = {
      {QStringLiteral("device alone"), QStringLiteral("nothing (dd write, then dd read)"),
       {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
        QStringLiteral("dd if='%1' of=%2 bs=4M oflag=direct conv=fsync status=none && %3").arg(image, device, readBack)}},
      {QStringLiteral("Quorvel"), QStringLiteral("SHA-256 of every byte read back"),
       {QStringLiteral(QUORVEL_STAGE_BIN "/quorvel-cli"), QStringLiteral("--disk-tool"), diskTool.path(),
        QStringLiteral("--authopen"), authopen.path(), QStringLiteral("write"), QStringLiteral("--yes"), QStringLiteral("--json"),
        written, QStringLiteral("disk") + loop.sequence()}},
  };
  if (sparse) {
    tools[1].verifies = QStringLiteral("SHA-256 of the mapped ranges read back");
    QStringList whole = tools[1].command;
    whole.insert(whole.indexOf(QStringLiteral("--yes")), QStringLiteral("--no-sparse"));
    tools.push_back({QStringLiteral("Quorvel full"), QStringLiteral("SHA-256 of every byte read back"), whole});
  }
  if (const Container* container = containerNamed(format)) {
    for (const QString& decompressor : container->decompressors) {
      if (QStandardPaths::findExecutable(decompressor.section(u' ', 0, 0)).isEmpty()) continue;
      tools.push_back({decompressor.section(u' ', 0, 0) + QStringLiteral(" | dd"), QStringLiteral("nothing (pipeline, then dd read)"),
                       {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                        QStringLiteral("%1 '%2' | dd of=%3 bs=4M iflag=fullblock oflag=direct conv=fsync status=none && %4")
                            .arg(decompressor, written, device, readBack)}});
    }
  }
  // Another build of quorvel-cli, to hold a change against what came before it.
  const QString baseline = qEnvironmentVariable("QUORVEL_BENCH_BASELINE");
  if (!baseline.isEmpty())
    tools.push_back({QStringLiteral("Quorvel before"), tools[1].verifies,
                     {baseline, QStringLiteral("--disk-tool"), diskTool.path(), QStringLiteral("--authopen"), authopen.path(),
                      QStringLiteral("write"), QStringLiteral("--yes"), QStringLiteral("--json"), written,
                      QStringLiteral("disk") + loop.sequence()}});
  const QString bmaptool = QStandardPaths::findExecutable(QStringLiteral("bmaptool"));
  if (!bmaptool.isEmpty() && sparse)
    tools.push_back({QStringLiteral("bmaptool copy"), QStringLiteral("the map's range digests as it reads (no read-back)"),
                     {bmaptool, QStringLiteral("-q"), QStringLiteral("copy"), QStringLiteral("--no-sig-verify"), image, device}});
  if (!bmaptool.isEmpty() && format.isEmpty())
    tools.push_back({QStringLiteral("bmaptool copy"), QStringLiteral("nothing (no bmap: no checksums, no read-back)"),
                     {bmaptool, QStringLiteral("copy"), QStringLiteral("--nobmap"), QStringLiteral("--no-sig-verify"), image, device}});
  // What the device gives at best: 1 MiB requests, sixteen in flight, each way.
  const QString fio = QStandardPaths::findExecutable(QStringLiteral("fio"));
  if (!fio.isEmpty() && format.isEmpty()) {
    const QString job = QStringLiteral("%1 --name=limit --filename=%2 --bs=1M --iodepth=16 --ioengine=libaio --direct=1"
                                       " --size=%3 --output=/dev/null").arg(fio, device).arg(size);
    tools.push_back({QStringLiteral("fio qd16"), QStringLiteral("nothing (the device's limit: write, then read)"),
                     {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                      job + QStringLiteral(" --rw=write --end_fsync=1 && ") + job + QStringLiteral(" --rw=read")}});
  }
  const QString peers = QStringLiteral(QUORVEL_BENCH_PEERS);
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  // The peer takes zstd for a plain image and writes the compressed bytes
  // as they are: its row would time another job.
  if (sparse)
    std::printf("Node peer sits out: it writes every byte\n");
  else if (format == QStringLiteral("zstd"))
    std::printf("Node peer sits out: it writes a zstd file as it is, not the image inside\n");
  else if (!node.isEmpty() && QFileInfo::exists(peers + QStringLiteral("/node_modules/etcher-sdk")))
    tools.push_back({QStringLiteral("Node peer"), QStringLiteral("XXHash3 of every byte read back"),
                     {node, peers + QStringLiteral("/node-write.js"), written, device, QString::number(deviceSize)}});
  else
    std::printf("Node peer not installed (run bench/peers/install %s)\n", qPrintable(peers));

  // samples[speed][tool], failures[speed][tool]
  std::map<qint64, std::vector<std::vector<Sample>>> samples;
  std::map<qint64, std::map<size_t, int>> failures;
  for (const qint64 speed : speeds) {
    std::unique_ptr<Throttle> throttle;
    if (speed > 0) {
      throttle = std::make_unique<Throttle>(device, speed * 1'000'000);
      if (!throttle->isActive()) {
        std::fprintf(stderr, "can't throttle %s (needs root and cgroup v1 blkio)\n", qPrintable(device));
        return 1;
      }
    }
    auto& bySpeed = samples[speed];
    bySpeed.resize(tools.size());
    for (int round = 0; round < rounds; ++round) {
      // A rotating order, so that no tool always follows the same one.
      for (size_t step = 0; step < tools.size(); ++step) {
        const size_t index = (step + static_cast<size_t>(round)) % tools.size();
        const std::optional<Sample> sample = measure(tools[index].command, timeFile);
        // A tool that fails (a peer's own check, say) is counted, not timed.
        if (!sample) {
          ++failures[speed][index];
          std::printf("%s, round %d: %-13s failed\n", speed ? qPrintable(QString::number(speed) + " MB/s") : "unthrottled",
                      round + 1, qPrintable(tools[index].name));
          continue;
        }
        bySpeed[index].push_back(*sample);
        std::printf("%s, round %d: %-13s %6.2f s\n", speed ? qPrintable(QString::number(speed) + " MB/s") : "unthrottled",
                    round + 1, qPrintable(tools[index].name), sample->seconds);
        std::fflush(stdout);
      }
    }
    for (const Tool& tool : tools) {
      if (tool.name.startsWith(QStringLiteral("Quorvel")) && tool.name != QStringLiteral("Quorvel full"))
        printTimeline(tool.name, tool.command, diskTool.directory() + QStringLiteral("/eject"));
    }
  }

  const double gibibytes = static_cast<double>(size) / (1024.0 * 1024 * 1024);
  std::printf("\n%lld MiB %s image, write + read-back, %d rounds each; loop device with direct I/O\n", mebibytes,
              format.isEmpty() ? "random" : sparse ? "board (30 % full, block map)" : qPrintable(format + QStringLiteral("-compressed disk")), rounds);
  std::printf("SHA-256 on this machine: %.2f CPU s a GiB, one pass\n", sha256SecondsPerGibibyte());
  std::printf("%-14s %-12s %8s %8s %8s %8s %10s %9s  %s\n", "tool", "device", "min s", "median s", "min ×", "median ×",
              "CPU s/GiB", "peak MiB", "verifies");
  for (const qint64 speed : speeds) {
    const auto& bySpeed = samples[speed];
    auto seconds = [&](size_t index) {
      std::vector<double> values;
      for (const Sample& sample : bySpeed[index]) values.push_back(sample.seconds);
      return values;
    };
    if (bySpeed[0].empty()) continue;
    const double deviceMinimum = minimum(seconds(0)), deviceMedian = median(seconds(0));
    for (size_t index = 0; index < tools.size(); ++index) {
      const int failed = failures[speed][index];
      if (failed > 0)
        std::printf("%-14s %-12s failed %d of %d runs\n", qPrintable(tools[index].name),
                    speed ? qPrintable(QString::number(speed) + " MB/s") : "unthrottled", failed, rounds);
      if (bySpeed[index].empty()) continue;
      std::vector<double> cpu;
      qint64 peak = 0;
      for (const Sample& sample : bySpeed[index]) {
        cpu.push_back(sample.cpuSeconds / gibibytes);
        peak = std::max(peak, sample.peakKilobytes);
      }
      std::printf("%-14s %-12s %8.2f %8.2f %8.3f %8.3f %10.2f %9.1f  %s\n", qPrintable(tools[index].name),
                  speed ? qPrintable(QString::number(speed) + " MB/s") : "unthrottled", minimum(seconds(index)),
                  median(seconds(index)), minimum(seconds(index)) / deviceMinimum, median(seconds(index)) / deviceMedian,
                  median(cpu), static_cast<double>(peak) / 1024.0, qPrintable(tools[index].verifies));
    }
  }
  return 0;
}
