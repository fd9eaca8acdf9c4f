// SPDX-License-Identifier: GPL-3.0-or-later
// A stick whose lock switch is slid (the kernel's read-only flag on a loop
// device): every job says so before it touches anything.
#include "core/jobs/RawWriter.h"
#include "core/jobs/StickRestorer.h"
#include "core/jobs/StickTester.h"
#include "core/system/ToolRunner.h"
#include "core/jobs/WindowsWriter.h"

#include "LoopStick.h"
#include "TestFiles.h"
#include "WriterRun.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

// Writes a random image to a loop device, locks it, then runs four jobs on it in turn: each must
// end in writeProtected, and a hash from before and after them must match.
TEST(WriteProtected, EveryJobSaysSoAndLeavesTheStickAsItWas) {
  LoopStick stick(64 * 1024 * 1024);
  ASSERT_TRUE(stick.isValid());
  QTemporaryDir directory;
  const QString image = randomImage(directory, "disk.img", 3 * 1024 * 1024);
  // Has to come before the lock; its success also shows that the same raw write below fails for
  // the flag, not for the image.
  ASSERT_EQ(runWriter(std::make_shared<RawWriter>(RawWrite{.image = image, .diskImage = true}), stick.disk()).final(), JobEvent::finished());
  ASSERT_EQ(runTool("/usr/sbin/blockdev", {"--setro", stick.device()}).code, 0);
  // Covers all 64 MiB, not just the 3 MiB image, so a write past the image's end shows too.
  const QByteArray before = QCryptographicHash::hash(stick.contents(64 * 1024 * 1024), QCryptographicHash::Sha256);

  const struct {
    const char* job;
    std::shared_ptr<StickJob> writer;
  } jobs[] = {
      {"raw write", std::make_shared<RawWriter>(RawWrite{.image = image, .diskImage = true})},
      {"Windows write", std::make_shared<WindowsWriter>(WindowsWrite{.image = QUORVEL_TEST_IMAGES "/windows.iso"})},
      {"restore", std::make_shared<StickRestorer>()},
      {"stick test", std::make_shared<StickTester>()},
  };
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.job);
    // EXPECT, not ASSERT, so that a mismatch still lets the other jobs and the final unlocking
    // run.
    EXPECT_EQ(runWriter(job.writer, stick.disk()).final().failureKind(), JobFailure::Kind::writeProtected);
  }
  // Compared once after all four jobs, so a difference doesn't tell which of them wrote.
  EXPECT_EQ(QCryptographicHash::hash(stick.contents(64 * 1024 * 1024), QCryptographicHash::Sha256), before);
  runTool("/usr/sbin/blockdev", {"--setrw", stick.device()});
}
