// SPDX-License-Identifier: GPL-3.0-or-later
// A job's own stick beside another disk whose writes hang: only the stick is
// flushed, a stop gives up on a tool stuck in the kernel on that disk; and
// where on the stick a written file lies.
#include "core/system/ToolRunner.h"
#include "platform/RawDevice.h"

#include "HungDevice.h"
#include "LoopDevice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QThread>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The state letter of process `pid` in /proc ('D': waiting in the kernel,
// beyond any signal); 0 once it is gone.
char stateOf(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray text = stat.readAll();
  const qsizetype name = text.lastIndexOf(')');
  return name >= 0 && name + 2 < text.size() ? text[name + 2] : 0;
}

// An ext4 volume of its own in the one partition of a loop device from
// 1 MiB on, mounted for the test's life.
struct MountedVolume {
  LoopDevice loop{64 * MiB, false, true};
  QTemporaryDir folder;
  bool mounted = false;
  MountedVolume() {
    if (!loop.isValid()) return;
    const QString table = "label: dos\nstart=2048, type=83\n";
    QTemporaryDir scratch;
    QFile script(scratch.filePath("table"));
    if (!script.open(QIODevice::WriteOnly) || script.write(table.toUtf8()) < 0) return;
    script.close();
    if (runTool("/bin/sh", {"-c", "/usr/sbin/sfdisk --quiet '" + loop.device() + "' < '" + script.fileName() + "'"}).code != 0)
      return;
    // The partition told to the kernel, and its node waited for.
    runTool("/usr/bin/partx", {"--add", loop.device()});
    for (int tries = 0; tries < 100 && !QFile::exists(partition()); ++tries) QThread::msleep(50);
    if (runTool("/usr/sbin/mkfs.ext4", {"-q", "-F", "-b", "4096", partition()}).code != 0) return;
    mounted = runTool("/usr/bin/mount", {"-t", "ext4", partition(), folder.path()}).code == 0;
  }
  ~MountedVolume() {
    if (mounted) runTool("/usr/bin/umount", {folder.path()});
  }
  QString partition() const { return loop.device() + "p1"; }
};

}  // namespace

// The job's own volume is flushed while another disk's dirty pages can't
// be: a machine-wide flush would wait on them for as long as that disk hangs.
TEST(HungDevice, FlushingTheSticksVolumeDoesNotWaitOnAnotherDisk) {
  // Made before the other disk hangs: the tools that make it flush every device.
  MountedVolume volume;
  ASSERT_TRUE(volume.mounted);
  QFile file(volume.folder.filePath("written"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(QByteArray(MiB, 'w')), MiB);
  file.close();
  // Hung only for as long as the flush takes: all the machine's flushes wait meanwhile.
  HungDevice hung;
  ASSERT_TRUE(hung.isValid());

  std::promise<int> flushed;
  std::future<int> result = flushed.get_future();
  std::thread flusher([&flushed, path = QFile::encodeName(volume.folder.path())] {
    flushed.set_value(platform::syncVolume(path.constData()));
  });
  // Only what keeps a failing run from hanging: the flush takes a moment.
  const bool returned = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  hung.letGo();
  flusher.join();
  EXPECT_TRUE(returned) << "the flush waited on the hung disk";
  EXPECT_EQ(result.get(), 0);
}

// A stopped step whose tool is stuck in the kernel on the hung disk, where
// not even SIGKILL reaches it: the step still ends, and the tool is reaped
// once the disk lets it go.
TEST(HungDevice, AStopGivesUpOnAToolStuckInTheKernel) {
  HungDevice hung;
  ASSERT_TRUE(hung.isValid());
  QTemporaryDir directory;
  const QString pidFile = directory.filePath("pid");
  qint64 pid = 0;
  // Stopped once the flush waits in the kernel.
  const auto stuck = [&] {
    QFile file(pidFile);
    if (pid == 0 && file.open(QIODevice::ReadOnly)) pid = file.readAll().trimmed().toLongLong();
    return pid > 0 && stateOf(pid) == 'D';
  };
  std::promise<ToolOutput> ran;
  std::future<ToolOutput> result = ran.get_future();
  std::thread step([&] { ran.set_value(runTool("/bin/sh", {"-c", "echo $$ > '" + pidFile + "'; exec /bin/sync"}, stuck)); });
  const bool returned = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  const bool stillStuck = pid > 0 && stateOf(pid) == 'D';
  hung.letGo();
  step.join();
  ASSERT_TRUE(returned) << "the stopped step waited for its tool";
  EXPECT_TRUE(result.get().stopped);
  EXPECT_TRUE(stillStuck) << "the tool was given up on, not ended";
  // Let go, the tool ends and a thread of the runner's reaps it.
  for (int tries = 0; tries < 600 && stateOf(pid) != 0; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(stateOf(pid), 0) << "left unreaped";
}

// Where a file lies on the whole disk: its bytes are there on the device,
// past the partition's start.
TEST(RawDevice, TellsWhereOnTheDiskAFileLies) {
  MountedVolume volume;
  ASSERT_TRUE(volume.mounted);
  QByteArray bytes(MiB + 512, Qt::Uninitialized);
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  const QString path = volume.folder.filePath("file");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  ASSERT_EQ(platform::syncVolume(QFile::encodeName(volume.folder.path()).constData()), 0);

  const auto span = platform::diskSpanOf(QFile::encodeName(path).constData());
  ASSERT_TRUE(span);
  EXPECT_GE(span->offset, MiB) << "past the partition's start";
  EXPECT_GE(span->length, bytes.size());
  QFile device(volume.loop.device());
  ASSERT_TRUE(device.open(QIODevice::ReadOnly));
  ASSERT_TRUE(device.seek(span->offset));
  // One block group of 4 KiB blocks keeps a file this small in one extent: the span is the file.
  EXPECT_TRUE(device.read(bytes.size()) == bytes);
  EXPECT_FALSE(platform::diskSpanOf(QFile::encodeName(volume.folder.filePath("missing")).constData()));
}
