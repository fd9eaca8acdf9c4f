// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows installer writer against the plain tools doing the same work,
// in one run, alternating, several rounds each. Needs root.
//   copy:  a UDF image (300 small files, two 100 MB files, a WIM) written by
//          WindowsWriter onto a loop device presented as a stick, against
//          erase + attach + `cp -r` of the attached tree + sync + eject + detach
//          with the same tools onto the same device.
//   split: an install.wim over 4 GiB, written by WindowsWriter onto a folder
//          in memory (this machine's FUSE FAT server holds no file over
//          2 GiB), against attach + `wimlib-imagex split` alone + detach.
//   windows_write_bench [ROUNDS] [copy|split|both]
#include "Statistics.h"

#include "core/system/ToolRunner.h"
#include "core/jobs/WindowsWriter.h"
#include "platform/Locations.h"
#include "platform/RawDevice.h"

#include "FakeDiskTool.h"
#include "LoopStick.h"
#include "WriterRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quorvel;
using namespace quorvel::fakes;

using quorvel::bench::median;

namespace {

constexpr qint64 MiB = 1024 * 1024;
const QString hdiutil = QStringLiteral(QUORVEL_STAGE_LIBEXEC "/hdiutil");

bool run(const QString& program, const QStringList& arguments) {
  const ToolOutput output = runTool(program, arguments);
  if (output.code != 0) std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), output.data.constData());
  return output.code == 0;
}

bool shell(const QString& script) { return run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}); }

// Seconds from the start to the check (the "verify" 0 event) and to the end.
struct Timing {
  double written = 0;
  double total = 0;
};

double since(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

Timing writeWithQuorvel(const QString& image, const UsbDisk& disk) {
  QElapsedTimer clock;
  clock.start();
  Timing timing;
  // No time limit: a benchmark waits as long as the write takes.
  const WriterRun written = runWriter(std::make_shared<WindowsWriter>(WindowsWrite{.image = image}), disk,
      [&](const JobEvent& event) {
        if (event.phase == JobPhase::verify && event.done == 0) timing.written = since(clock);
      },
      std::nullopt);
  timing.total = since(clock);
  if (written.final() != JobEvent::finished()) std::fprintf(stderr, "writer: %s\n", qPrintable(written.final().failure.value_or(JobFailure{}).detail));
  return timing;
}

// The same steps with the plain tools: the image attached, the stick erased,
// the attached tree copied by `copy` into the volume, flushed, with
// with `readBack` mounted afresh and read back, ejected, detached.
Timing writeWithTools(const QString& image, const QString& diskTool, const QString& identifier,
                      const std::function<bool(const QString&, const QString&)>& copy,
                      const std::function<bool(const QString&)>& readBack = {}) {
  QElapsedTimer clock;
  clock.start();
  Timing timing;
  QTemporaryDir mount;
  bool ok = run(hdiutil, {QStringLiteral("attach"), QStringLiteral("-readonly"), QStringLiteral("-nobrowse"),
                          QStringLiteral("-noverify"), QStringLiteral("-noautoopen"), QStringLiteral("-mountpoint"),
                          mount.path(), image});
  ok = ok && run(diskTool, {QStringLiteral("eraseDisk"), QStringLiteral("FAT32"), QStringLiteral("WININSTALL"),
                            QStringLiteral("MBRFormat"), identifier});
  auto volume = WindowsWriter::mountPoint(identifier);
  ok = ok && volume && copy(mount.path(), *volume);
  timing.written = since(clock);
  ok = ok && shell(QStringLiteral("sync"));
  if (ok && readBack) {
    run(diskTool, {QStringLiteral("unmountDisk"), identifier});
    run(diskTool, {QStringLiteral("mountDisk"), identifier});
    volume = WindowsWriter::mountPoint(identifier);
    ok = volume && readBack(*volume);
  }
  run(diskTool, {QStringLiteral("eject"), identifier});
  run(hdiutil, {QStringLiteral("detach"), QStringLiteral("-force"), mount.path()});
  timing.total = since(clock);
  if (!ok) std::fprintf(stderr, "the tools' round failed\n");
  return timing;
}

void put(const QString& path, qint64 size, quint32 seed) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QByteArray bytes((size + 3) / 4 * 4, Qt::Uninitialized);
  QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  bytes.truncate(size);
  writeFile(path, bytes);
}

void report(const char* what, const std::vector<Timing>& quorvel, const std::vector<Timing>& tools,
            const std::vector<Timing>& toolsReadBack, double bytes) {
  std::vector<double> written, total, toolsWritten, toolsTotal, readBackTotal;
  for (const Timing& timing : quorvel) {
    written.push_back(timing.written);
    total.push_back(timing.total);
  }
  for (const Timing& timing : tools) {
    toolsWritten.push_back(timing.written);
    toolsTotal.push_back(timing.total);
  }
  for (const Timing& timing : toolsReadBack) readBackTotal.push_back(timing.total);
  const double a = median(written), b = median(toolsWritten);
  std::printf("%s, medians of %zu rounds, %.0f MB:\n", what, quorvel.size(), bytes / 1e6);
  std::printf("  up to the check: quorvel %.2f s, tools %.2f s; throughput quorvel/tools %.3f (goal: copy >= 0.97, split >= 0.98)\n", a, b, b / a);
  std::printf("  whole job: quorvel %.2f s (with its read-back), tools %.2f s (no check), tools + read-back %.2f s\n",
              median(total), median(toolsTotal), median(readBackTotal));
  std::printf("  the check costs %.2f s; reading everything back with the tools costs %.2f s\n",
              median(total) - median(toolsTotal), median(readBackTotal) - median(toolsTotal));
}

// Alternating rounds: Quorvel, the tools, the tools with a read-back; each
// after `before` (when given) has cleared the stick.
void compare(const char* what, int rounds, double bytes, const std::function<void()>& before,
             const std::function<Timing()>& quorvelRound,
             const std::function<Timing(const std::function<bool(const QString&)>&)>& toolsRound,
             const std::function<bool(const QString&)>& readBack) {
  std::vector<Timing> quorvel, tools, toolsReadBack;
  const auto clear = [&] {
    if (before) before();
  };
  // A round of each first, not counted: the first reads of the image and
  // the first starts of the tools are slower, and would fall on one side.
  clear();
  quorvelRound();
  clear();
  toolsRound({});
  for (int round = 0; round < rounds; ++round) {
    // Which side goes first alternates, so what one leaves behind (pages
    // still being written back) weighs on both alike.
    const auto ours = [&] {
      clear();
      quorvel.push_back(quorvelRound());
    };
    const auto theirs = [&] {
      clear();
      tools.push_back(toolsRound({}));
    };
    if (round % 2 == 0) {
      ours();
      theirs();
    } else {
      theirs();
      ours();
    }
    clear();
    toolsReadBack.push_back(toolsRound(readBack));
    std::printf("round %d: quorvel %.2f s (%.2f s to the check), tools %.2f s (%.2f s before their sync), "
                "tools with read-back %.2f s\n",
                round + 1, quorvel.back().total, quorvel.back().written, tools.back().total, tools.back().written,
                toolsReadBack.back().total);
    std::fflush(stdout);
  }
  report(what, quorvel, tools, toolsReadBack, bytes);
}

int benchCopy(int rounds) {
  QTemporaryDir directory;
  const QString tree = directory.filePath(QStringLiteral("tree"));
  for (int index = 0; index < 300; ++index)
    put(QStringLiteral("%1/folder%2/file%3.dat").arg(tree).arg(index % 6).arg(index), 2000 + index * 300, index);
  put(tree + QStringLiteral("/sources/boot.wim"), 100 * MiB, 1);
  put(tree + QStringLiteral("/sources/install.wim"), 100 * MiB, 2);
  const QString image = directory.filePath(QStringLiteral("windows.iso"));
  if (!run(QStringLiteral("/usr/bin/genisoimage"), {QStringLiteral("-quiet"), QStringLiteral("-udf"), QStringLiteral("-o"), image, tree}))
    return 1;
  const double bytes = static_cast<double>(QFileInfo(image).size());

  LoopStick stick(512 * MiB);
  if (!stick.isValid()) {
    std::fprintf(stderr, "no loop device (run as root)\n");
    return 1;
  }
  const UsbDisk disk = stick.disk();
  const QString diskTool = platform::locations().diskTool;
  const auto cp = [](const QString& from, const QString& to) {
    return shell(QStringLiteral("cp -r '%1'/. '%2'/").arg(from, to));
  };
  const auto catAll = [](const QString& volume) {
    return shell(QStringLiteral("find '%1' -type f -exec cat {} + > /dev/null").arg(volume));
  };
  compare("copy", rounds, bytes, {}, [&] { return writeWithQuorvel(image, disk); },
          [&](const std::function<bool(const QString&)>& readBack) {
            return writeWithTools(image, diskTool, disk.id, cp, readBack);
          },
          catAll);
  return 0;
}

int benchSplit(int rounds) {
  QTemporaryDir directory(QDir::homePath() + QStringLiteral("/quorvel-bench-XXXXXX"));
  if (!run(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/images/make-big-windows.sh"), {directory.path()})) return 1;
  const QString image = directory.filePath(QStringLiteral("big-windows.iso"));
  const double bytes = static_cast<double>(QFileInfo(directory.filePath(QStringLiteral("install.wim"))).size());
  // The parts go to memory: a 4 GiB write-back to this machine's disk varies
  // by seconds from round to round, far more than what is compared.
  const QTemporaryDir memory(QStringLiteral("/dev/shm/quorvel-bench-XXXXXX"));
  const QString volume = memory.filePath(QStringLiteral("stick"));

  FakeDiskTool tool;
  tool.answer({QStringLiteral("info"), QStringLiteral("-plist"), QStringLiteral("disk7")}, xmlPlist(externalDiskInfo(16'000'000'000)));
  tool.answer({QStringLiteral("eraseDisk"), QStringLiteral("FAT32"), QStringLiteral("WININSTALL"), QStringLiteral("MBRFormat"),
               QStringLiteral("disk7")},
              "Finished erase on disk7\n");
  tool.answer({QStringLiteral("info"), QStringLiteral("-plist"), QStringLiteral("disk7s1")},
              xmlPlist(QVariantMap{{QStringLiteral("MountPoint"), volume}}));
  for (const char* action : {"eject", "unmountDisk", "mountDisk"}) tool.answer({QString::fromLatin1(action), QStringLiteral("disk7")}, {});
  platform::Locations locations = platform::locations();
  locations.diskImageTool = hdiutil;
  locations.splitter = QStringLiteral(QUORVEL_STAGE_LIBEXEC "/wimlib-imagex");
  platform::installLocations(locations);
  const UsbDisk disk{.id = QStringLiteral("disk7"), .name = QStringLiteral("Stick"), .size = 16'000'000'000};

  const auto fresh = [&] {
    QDir(volume).removeRecursively();
    QDir().mkpath(volume);
  };
  const auto wimlibAlone = [&](const QString& from, const QString& to) {
    QDir().mkpath(to + QStringLiteral("/sources"));
    return run(locations.splitter, {QStringLiteral("split"), from + QStringLiteral("/sources/install.wim"),
                                    to + QStringLiteral("/sources/install.swm"), QStringLiteral("3800")});
  };
  // The parts verified by wimlib-imagex from the disk, as Quorvel's check does.
  const auto wimlibVerify = [&](const QString& to) {
    const QString sources = to + QStringLiteral("/sources/");
    for (const QString& part : QDir(sources).entryList(QDir::Files)) platform::dropCachedPages(QFile::encodeName(sources + part).constData());
    return run(locations.splitter, {QStringLiteral("verify"), sources + QStringLiteral("install.swm"),
                                    QStringLiteral("--ref=") + sources + QStringLiteral("install2.swm")});
  };
  compare("split", rounds, bytes, fresh, [&] { return writeWithQuorvel(image, disk); },
          [&](const std::function<bool(const QString&)>& readBack) {
            return writeWithTools(image, tool.path(), QStringLiteral("disk7"), wimlibAlone, readBack);
          },
          wimlibVerify);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const QString which = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("both");
  int status = 0;
  if (which != QStringLiteral("split")) status |= benchCopy(rounds);
  if (which != QStringLiteral("copy")) status |= benchSplit(rounds);
  return status;
}
