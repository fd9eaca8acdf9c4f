// SPDX-License-Identifier: GPL-3.0-or-later
#include "BlockDevices.h"
#include "LabelProbe.h"

#include "core/system/ToolRunner.h"

#include "FaultStick.h"
#include "LoopDevice.h"
#include "RecordingScript.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvel;
using namespace quorvel::diskutil;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// How many processes have `path` open.
int holdersOf(const QString& path) {
  int holders = 0;
  for (const QString& process : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (process.toInt() <= 0) continue;
    const QDir descriptors("/proc/" + process + "/fd");
    for (const QString& descriptor : descriptors.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
      if (QFile::symLinkTarget(descriptors.filePath(descriptor)) == path) {
        ++holders;
        break;
      }
    }
  }
  return holders;
}

}  // namespace

// A dead stick (every read held for ten minutes) is given up on once: the
// runs after it neither wait for it nor leave another child hanging on it,
// for as long as the first child's read hangs. Once the stick answers (here
// with errors), it is read again and nothing is left of it.
TEST(LabelProbe, ADeadStickIsGivenUpOnceNotOnEveryRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  auto dying = std::make_unique<fakes::FaultStick>(64 * MiB, QStringList{"--stall-reads-ms", "600000"});
  ASSERT_TRUE(dying->isValid());
  const fakes::LoopDevice dyingDisk(dying->path(), false);
  ASSERT_TRUE(dyingDisk.isValid());
  // The stall ends before the loop device goes: detaching waits for its reads.
  const auto endStall = qScopeGuard([&dying] { dying.reset(); });
  const QString name = QFileInfo(dyingDisk.device()).fileName();
  QTemporaryDir folder;
  const ProbeBounds bounds{std::chrono::milliseconds(300), folder.filePath("unanswered")};
  const QString mark = bounds.unanswered + "/" + dyingDisk.sequence();

  for (int run = 0; run < 4; ++run) {
    System system = System::scan("/");
    ASSERT_TRUE(system.byName(name));
    probeLabels(system, {name}, bounds);
    EXPECT_EQ(system.byName(name)->fileSystem, "") << "run " << run;
    EXPECT_EQ(holdersOf(mark), 1) << "run " << run;
  }

  dying.reset();
  QElapsedTimer clock;
  clock.start();
  while (holdersOf(mark) > 0 && clock.elapsed() < 20'000) QThread::msleep(50);
  ASSERT_EQ(holdersOf(mark), 0) << "the child stuck on the stick never ended";
  System system = System::scan("/");
  probeLabels(system, {name}, bounds);
  EXPECT_FALSE(QFileInfo::exists(mark));
  EXPECT_EQ(holdersOf(mark), 0);
}

// A stick that answers is read every time, with its label, and leaves nothing.
TEST(LabelProbe, AStickThatAnswersIsReadEachTime) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const fakes::LoopDevice stick(16 * MiB);
  ASSERT_TRUE(stick.isValid());
  ASSERT_EQ(runTool("/usr/sbin/mkfs.fat", {"-n", "QUORVEL", stick.device()}).code, 0);
  const QString name = QFileInfo(stick.device()).fileName();
  QTemporaryDir folder;
  const ProbeBounds bounds{std::chrono::milliseconds(10'000), folder.filePath("unanswered")};
  for (int run = 0; run < 2; ++run) {
    System system = System::scan("/");
    ASSERT_TRUE(system.byName(name));
    probeLabels(system, {name}, bounds);
    EXPECT_EQ(system.byName(name)->label, "QUORVEL") << "run " << run;
    EXPECT_EQ(system.byName(name)->fileSystem, "vfat") << "run " << run;
  }
  EXPECT_TRUE(QDir(bounds.unanswered).isEmpty());
}

// What is known of a disk gone from the machine goes at the next probe.
TEST(LabelProbe, ADeadStickGoneLeavesNothingBehind) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const fakes::LoopDevice stick(16 * MiB);
  ASSERT_TRUE(stick.isValid());
  QTemporaryDir folder;
  const ProbeBounds bounds{std::chrono::milliseconds(10'000), folder.filePath("unanswered")};
  QDir().mkpath(bounds.unanswered);
  const QString gone = bounds.unanswered + "/999999999";
  fakes::writeFile(gone, "given up\n");
  ASSERT_TRUE(QFileInfo::exists(gone));
  System system = System::scan("/");
  probeLabels(system, {QFileInfo(stick.device()).fileName()}, bounds);
  EXPECT_FALSE(QFileInfo::exists(gone));
}
