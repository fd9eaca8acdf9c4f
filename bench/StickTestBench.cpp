// SPDX-License-Identifier: GPL-3.0-or-later
// The stick test against f3probe, the field's reference, on the same
// counterfeit under a loop device, throttled as a stick's own speed would
// be: how long each takes to find what the stick really holds. Root (loop
// device, blkio throttle) and memory for the real part (a FUSE stick).
//   stick_test_bench [CLAIMED_GIB] [REAL_GIB] [MB/S] [CACHE_MIB]   (default 16 4 20 256)
// The full test of an honest stick against f3write + f3read, which fill the
// stick's file system and read it back (the stick restored by the test is
// the volume they fill):
//   stick_test_bench full [GIB] [MB/S]   (default 4 20)
#include "FaultStick.h"
#include "LoopStick.h"
#include "Throttle.h"
#include "WriterRun.h"

#include "core/jobs/StickTester.h"
#include "core/system/ToolRunner.h"
#include "core/words/JobWords.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

// What the job found, in the words the window shows: the verdict is data now,
// not the failure's detail.
QString outcomeText(const JobEvent& end) {
  if (end.verdict) return verdictText(*end.verdict);
  if (end.failure) return failureText(*end.failure);
  return end == JobEvent::finished() ? QStringLiteral("passed") : logRendering(end);
}

// f3probe's verdict as a stick test's kind, and the bytes it found usable
// (it counts 512-byte blocks).
struct ProbeVerdict {
  std::optional<StickVerdict::Kind> kind;
  qint64 usable = 0;
};

ProbeVerdict probeVerdict(const QString& output) {
  ProbeVerdict probed;
  if (output.contains(QStringLiteral("is a counterfeit"))) probed.kind = StickVerdict::Kind::fake;
  else if (output.contains(QStringLiteral("is damaged"))) probed.kind = StickVerdict::Kind::failing;
  else if (output.contains(QStringLiteral("is the real thing"))) probed.kind = StickVerdict::Kind::passed;
  const QString blocks = output.section(QStringLiteral("*Usable* size: "), 1, 1).section(u'(', 1, 1).section(u' ', 0, 0);
  probed.usable = blocks.toLongLong() * 512;
  return probed;
}

// Whether both found the same: the same kind, and for a fake the same real size.
QString sameVerdict(const JobEvent& ours, const ProbeVerdict& theirs) {
  if (!ours.verdict || !theirs.kind) return QStringLiteral("no (a verdict is missing)");
  // A slow stick holds what it claims: f3probe calls it the real thing.
  const StickVerdict::Kind kind = ours.verdict->kind == StickVerdict::Kind::slow ? StickVerdict::Kind::passed : ours.verdict->kind;
  if (kind != *theirs.kind) return QStringLiteral("no (another kind of stick)");
  if (kind != StickVerdict::Kind::fake) return QStringLiteral("yes");
  if (ours.verdict->realCapacity == theirs.usable)
    return QStringLiteral("yes (%1 bytes real)").arg(theirs.usable);
  return QStringLiteral("no (%1 bytes real against %2)").arg(ours.verdict->realCapacity).arg(theirs.usable);
}

int fullTest(qint64 size, qint64 speed) {
  // Throttled by the stick itself: the blkio group can't hold back the page
  // cache's write-back, which the file system f3 fills goes through.
  FaultStick device(size, {QStringLiteral("--bytes-per-second"), QString::number(speed)});
  LoopStick loop(device.path());
  if (!device.isValid() || !loop.isValid()) {
    std::fprintf(stderr, "no fault stick or loop device (run as root, with FUSE)\n");
    return 1;
  }
  QElapsedTimer clock;
  clock.start();
  const WriterRun ours = runWriter(std::make_shared<StickTester>(std::nullopt, StickTester::Kind::full), loop.disk(), {},
                                   std::nullopt);
  const double oursSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  // Left as Restore leaves it: one volume, mounted where the desktop would.
  const QString volume = runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("findmnt -n -o TARGET -S '%1p1'").arg(loop.device())})
                             .text()
                             .trimmed();
  if (volume.isEmpty()) {
    std::fprintf(stderr, "the tested stick has no volume mounted: %s\n", qPrintable(outcomeText(ours.final())));
    return 1;
  }
  clock.restart();
  const ToolOutput written = runTool(QStringLiteral("/usr/bin/f3write"), {volume});
  // As f3's own advice has it, the stick is replugged before f3read: nothing
  // of it may come from memory.
  runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sync; echo 3 > /proc/sys/vm/drop_caches")});
  const ToolOutput read = runTool(QStringLiteral("/usr/bin/f3read"), {volume});
  const double theirSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("rm -f '%1'/*.h2w").arg(volume)});

  std::printf("full test of an honest %lld GiB stick, %lld MB/s each way\n", size >> 30, speed / 1'000'000);
  std::printf("Quorvel full test  %8.2f s  %s\n", oursSeconds,
              qPrintable(outcomeText(ours.final())));
  std::printf("f3write + f3read   %8.2f s  %s\n", theirSeconds,
              qPrintable(read.text().section(QStringLiteral("Data OK: "), 1, 1).section(u'\n', 0, 0).prepend("data OK: ")));
  std::printf("ratio Quorvel / f3: %.3f\n", oursSeconds / theirSeconds);
  return written.code == 0 && read.code == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const qint64 gib = qint64{1} << 30;
  if (arguments.value(1) == QStringLiteral("full"))
    return fullTest((arguments.size() > 2 ? arguments[2].toLongLong() : 4) * gib,
                    (arguments.size() > 3 ? arguments[3].toLongLong() : 20) * 1'000'000);
  const qint64 claimed = (arguments.size() > 1 ? arguments[1].toLongLong() : 16) * gib;
  const qint64 real = (arguments.size() > 2 ? arguments[2].toLongLong() : 4) * gib;
  const qint64 speed = (arguments.size() > 3 ? arguments[3].toLongLong() : 20) * 1'000'000;
  const qint64 cache = (arguments.size() > 4 ? arguments[4].toLongLong() : 256) * (qint64{1} << 20);

  // A counterfeit that serves its latest writes from a cache, as real ones do.
  FaultStick device(claimed, {QStringLiteral("--capacity"), QString::number(real), QStringLiteral("--cache"), QString::number(cache)});
  LoopStick loop(device.path());
  if (!device.isValid() || !loop.isValid()) {
    std::fprintf(stderr, "no fault stick or loop device (run as root, with FUSE)\n");
    return 1;
  }
  const bench::Throttle throttle(loop.device(), speed);
  if (!throttle.isActive()) std::fprintf(stderr, "warning: not throttled (no blkio group)\n");

  QElapsedTimer clock;
  clock.start();
  const WriterRun ours = runWriter(std::make_shared<StickTester>(), loop.disk(), {}, std::nullopt);
  const double oursSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

  clock.restart();
  const ToolOutput theirs = runTool(QStringLiteral("/usr/bin/f3probe"),
                                    {QStringLiteral("--destructive"), QStringLiteral("--time-ops"), loop.device()});
  const double theirSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

  std::printf("%lld GiB claimed, %lld GiB real, %lld MiB cache, %lld MB/s each way\n", claimed / gib, real / gib,
              cache >> 20, speed / 1'000'000);
  std::printf("Quorvel stick test %8.2f s  %s\n", oursSeconds, qPrintable(outcomeText(ours.final())));
  const QString verdict = theirs.text().section(QStringLiteral("news: "), 1, 1).section(u'\n', 0, 0);
  const QString usable = theirs.text().section(QStringLiteral("*Usable* size: "), 1, 1).section(u'\n', 0, 0);
  std::printf("f3probe            %8.2f s  %s; usable %s\n", theirSeconds, qPrintable(verdict), qPrintable(usable));
  std::printf("same verdict as f3probe: %s\n", qPrintable(sameVerdict(ours.final(), probeVerdict(theirs.text()))));
  std::printf("ratio Quorvel / f3probe: %.3f\n", oursSeconds / theirSeconds);
  return 0;
}
