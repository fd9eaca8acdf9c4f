// Raw writing of a 1 GiB random image onto a loop device (direct I/O to its
// backing file, so it runs at the disk's speed), side by side with
//   (b) the device alone: dd bs=4M oflag=direct, then dd bs=4M iflag=direct to /dev/null;
//   (c) the naive tool:  dd bs=4M oflag=direct, then dd iflag=direct | sha256sum.
// Prints each run's seconds, the medians, the ratios a/b and a/c, and the
// process's peak memory. Needs root (loop devices). With MBPS the device is
// throttled to that many MB/s each way (cgroup v1 blkio), as a USB stick is.
//   raw_write_bench [RUNS] [MEBIBYTES] [MBPS]
#include "core/Writer.h"
#include "core/ToolRunner.h"
#include "platform/Authorization.h"
#include "platform/Locations.h"

#include "FakeDiskTool.h"
#include "TestSticks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double timeShell(const QString& script) {
  QElapsedTimer clock;
  clock.start();
  const ToolOutput output = runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
  if (output.code != 0) std::fprintf(stderr, "failed: %s\n%s", qPrintable(script), output.data.constData());
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

QString peakMemory() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return QString::fromLatin1(line.mid(6).trimmed());
  }
  return {};
}

// Moves this process into a blkio group that throttles `device` both ways.
class Throttle {
public:
  Throttle(const QString& device, qint64 bytesPerSecond)
      : group_(QStringLiteral("/sys/fs/cgroup/blkio/quorvel-bench-%1").arg(QCoreApplication::applicationPid())) {
    QFile numbers(QStringLiteral("/sys/block/%1/dev").arg(QFileInfo(device).fileName()));
    if (!numbers.open(QIODevice::ReadOnly) || !QDir().mkpath(group_)) return;
    const QByteArray rule = numbers.readAll().trimmed() + ' ' + QByteArray::number(bytesPerSecond);
    active_ = write(QStringLiteral("blkio.throttle.write_bps_device"), rule) &&
              write(QStringLiteral("blkio.throttle.read_bps_device"), rule) &&
              write(QStringLiteral("cgroup.procs"), QByteArray::number(QCoreApplication::applicationPid()));
  }
  ~Throttle() {
    QFile root(QStringLiteral("/sys/fs/cgroup/blkio/cgroup.procs"));
    if (root.open(QIODevice::WriteOnly)) root.write(QByteArray::number(QCoreApplication::applicationPid()));
    root.close();
    QDir().rmdir(group_);
  }
  bool isActive() const { return active_; }

private:
  bool write(const QString& name, const QByteArray& value) {
    QFile file(group_ + u'/' + name);
    return file.open(QIODevice::WriteOnly) && file.write(value) == value.size();
  }
  QString group_;
  bool active_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const qint64 mebibytes = argc > 2 ? std::atoll(argv[2]) : 1024;
  const qint64 megabytesPerSecond = argc > 3 ? std::atoll(argv[3]) : 0;
  const qint64 size = mebibytes * 1024 * 1024;

  QTemporaryDir directory;
  const QString image = directory.filePath(QStringLiteral("random.iso"));
  timeShell(QStringLiteral("head -c %1 /dev/urandom > '%2'").arg(size).arg(image));
  LoopDevice loop(size + 64 * 1024 * 1024, true);
  if (!loop.isValid()) {
    std::fprintf(stderr, "no loop device (run as root)\n");
    return 1;
  }
  const QString device = loop.device();
  std::unique_ptr<Throttle> throttle;
  if (megabytesPerSecond > 0) {
    throttle = std::make_unique<Throttle>(device, megabytesPerSecond * 1'000'000);
    if (!throttle->isActive()) {
      std::fprintf(stderr, "can't throttle %s (needs root and cgroup v1 blkio)\n", qPrintable(device));
      return 1;
    }
    std::printf("device throttled to %lld MB/s each way\n", megabytesPerSecond);
  }

  FakeDiskTool tool;
  const QString identifier = QStringLiteral("disk") + loop.sequence();
  tool.answer({QStringLiteral("info"), QStringLiteral("-plist"), identifier},
              xmlPlist(fakes::externalDiskInfo(size + 64 * 1024 * 1024)));
  auto locations = platform::locations();
  locations.authopen = QStringLiteral(QUORVEL_STAGE_LIBEXEC "/authopen");
  platform::installLocations(locations);
  const UsbDisk disk{identifier, QStringLiteral("Loop"), size + 64 * 1024 * 1024, {}, {}};

  std::vector<double> quorvel, deviceAlone, naive;
  for (int run = 0; run < runs; ++run) {
    QElapsedTimer clock;
    clock.start();
    qint64 writeStart = 0, verifyStart = 0;
    const WriterRun written = runWriter(std::make_shared<Writer>(), image, disk, [&](const WriterEvent& event) {
      if (event == WriterEvent::progress(QStringLiteral("write"), 0, size)) writeStart = clock.elapsed();
      if (event == WriterEvent::progress(QStringLiteral("verify"), 0, size)) verifyStart = clock.elapsed();
    });
    std::printf("  set-up %lld ms, write pass %lld ms, check pass %lld ms\n", writeStart, verifyStart - writeStart,
                clock.elapsed() - verifyStart);
    quorvel.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    if (written.final() != WriterEvent::finished()) {
      std::fprintf(stderr, "writer failed: %s\n", qPrintable(written.final().message));
      return 1;
    }
    const QString write = QStringLiteral("dd if='%1' of=%2 bs=4M oflag=direct conv=fsync status=none").arg(image, device);
    const QString readBack = QStringLiteral("dd if=%1 bs=4M iflag=direct count=%2 status=none").arg(device).arg(mebibytes / 4);
    deviceAlone.push_back(timeShell(write + QStringLiteral(" && ") + readBack + QStringLiteral(" of=/dev/null")));
    naive.push_back(timeShell(write + QStringLiteral(" && ") + readBack + QStringLiteral(" | sha256sum >/dev/null")));
    std::printf("run %d: quorvel %.2f s, device alone %.2f s, dd + sha256sum %.2f s\n", run + 1, quorvel.back(),
                deviceAlone.back(), naive.back());
  }
  const double a = median(quorvel), b = median(deviceAlone), c = median(naive);
  std::printf("median of %d runs, %lld MiB: quorvel %.2f s (%.0f MB/s), device alone %.2f s, dd + sha256sum %.2f s\n",
              runs, mebibytes, a, 2.0 * static_cast<double>(size) / a / 1e6, b, c);
  std::printf("a/b = %.3f (target <= 1.05), a/c = %.3f (target < 1)\n", a / b, a / c);
  std::printf("peak memory (VmHWM): %s (target < 64 MiB)\n", qPrintable(peakMemory()));
  return 0;
}
