// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/StickRestorer.h"

#include "FakeDiskTool.h"
#include "WriterRun.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

// Decimal, as stick sizes are sold: 16 * GB is 16,000,000,000 bytes, a little under 15 GiB.
constexpr qint64 GB = 1'000'000'000;

QStringList info(const QString& target) { return {"info", "-plist", target}; }

}  // namespace

// What the restorer asks the disk tool for, and what it says when the stick
// or the tool lets it down: never a stick called good that isn't.
TEST(StickRestorer, ErasesRightOrSaysWhyNot) {
  // Exit code and volume decide together: the last two rows report a finished erase with code 0
  // and still have to fail, one for a missing volume, one for a volume of 8 GB on a 16 GB disk. A
  // volume 1 MiB short of the disk passes.
  const struct {
    const char* what;
    qint64 size;
    QByteArray eraseAnswer;
    int eraseCode;
    qint64 volumeSize;  // of disk4s1 afterwards; 0: not there
    JobFailure::Kind failure;  // unknown: finished
    const char* fileSystem;
  } cases[] = {
      {"a 16 GB stick", 16 * GB, "Finished erase on disk4\n", 0, 16 * GB - 1048576, JobFailure::Kind::unknown, "FAT32"},
      {"a 64 GB stick", 64 * GB, "Finished erase on disk4\n", 0, 64 * GB - 1048576, JobFailure::Kind::unknown, "ExFAT"},
      {"write-protected", 16 * GB, "Started erase on disk4\nwipefs: error: /dev/sdb: Read-only file system\n", 1, 0,
       JobFailure::Kind::writeProtected, "FAT32"},
      {"a volume that didn't come", 16 * GB, "Finished erase on disk4\n", 0, 0, JobFailure::Kind::eraseFailed, "FAT32"},
      {"a volume over part of the disk", 16 * GB, "Finished erase on disk4\n", 0, 8 * GB, JobFailure::Kind::eraseFailed, "FAT32"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    // Made anew for each row, so that a row without a volume doesn't find the disk4s1 answered for
    // the row before.
    FakeDiskTool tool;
    tool.answer(info("disk4"), xmlPlist(externalDiskInfo(testCase.size, "Cruzer")));
    // Carries the row's file system, FAT32 at 16 GB and ExFAT at 64 GB, so a restorer that picks
    // the other one fails the check of the calls below.
    const QStringList erase{"eraseDisk", testCase.fileSystem, "USB STICK", "MBRFormat", "disk4"};
    tool.answer(erase, testCase.eraseAnswer, testCase.eraseCode);
    if (testCase.volumeSize > 0)
      tool.answer(info("disk4s1"), xmlPlist(QVariantMap{{"MountPoint", "/media/USB STICK"}, {"Size", testCase.volumeSize}}));
    const UsbDisk disk{.id = "disk4", .name = "Cruzer", .size = testCase.size, .bus = "USB"};
    const WriterRun run = runWriter(std::make_shared<StickRestorer>(), disk);
    EXPECT_EQ(run.final().kind, testCase.failure == JobFailure::Kind::unknown ? JobEvent::Kind::finished : JobEvent::Kind::failed)
        << endText(run.final()).toStdString();
    EXPECT_EQ(run.final().failureKind(), testCase.failure);
    // Holds for the failing rows too: a job that gave up before erasing would otherwise pass with
    // the right failure for the wrong reason.
    EXPECT_TRUE(tool.calls().contains(erase));
  }
}

TEST(StickRestorer, AStickThatIsGoneOrRunsTheSystemIsNotTouched) {
  FakeDiskTool tool;
  const UsbDisk disk{.id = "disk4", .name = "Cruzer", .size = 16 * GB, .bus = "USB"};
  // The tool has no answer for disk4 yet, which is how a stick pulled out looks to the restorer.
  EXPECT_EQ(runWriter(std::make_shared<StickRestorer>(), disk).final().failureKind(), JobFailure::Kind::stickGone);
  tool.answer(info("disk4"), xmlPlist(externalDiskInfo(16 * GB, "Cruzer")));
  tool.answer(info("/"), xmlPlist(QVariantMap{{"ParentWholeDisk", "disk4"}}));
  // A run without a failure is compared through a default JobFailure, so it fails the check
  // instead of reading an empty optional.
  EXPECT_EQ(runWriter(std::make_shared<StickRestorer>(), disk).final().failure.value_or(JobFailure{}).detail,
            QString::fromUtf8("disk4 holds this computer's system — refused."));
  // Covers both runs, as the calls aren't cleared between them.
  for (const QStringList& call : tool.calls()) EXPECT_NE(call.value(0), "eraseDisk");
}
