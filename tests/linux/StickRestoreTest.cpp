// SPDX-License-Identifier: GPL-3.0-or-later
// A stick written with a hybrid image, made a normal stick again through the
// real disk tool as root, on loop devices of 1 GiB (FAT32) and 40 GiB
// (exFAT, sparse).
#include "core/jobs/RawWriter.h"
#include "core/jobs/StickRestorer.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include "LoopStick.h"
#include "TestFiles.h"
#include "WriterRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Unmounted as the user's desktop would, so the file system is left clean.
void unmount(const LoopStick& stick) {
  const ToolOutput unmounted = runTool(platform::locations().diskTool, {"unmountDisk", stick.disk().id});
  EXPECT_EQ(unmounted.code, 0) << unmounted.text().toStdString();
  // A FUSE server writes its last blocks as it ends.
  runTool("/bin/sh", {"-c", "for i in $(seq 50); do pgrep -x 'fusefat|mount.exfat-fus' >/dev/null || exit 0; sleep 0.1; done"});
}

}  // namespace

TEST(StickRestore, AWrittenStickBecomesOneVolumeOverTheWholeDisk) {
  const struct {
    qint64 size;
    const char* type;    // the partition's MBR type
    const char* format;  // as blkid names it
    const char* fsck;
  } sticks[] = {
      {1024 * MiB, "c", "vfat", "/usr/sbin/fsck.fat"},
      {40LL * 1024 * MiB, "7", "exfat", "/usr/sbin/fsck.exfat"},
  };
  for (const auto& expected : sticks) {
    SCOPED_TRACE(expected.format);
    LoopStick stick(expected.size);
    ASSERT_TRUE(stick.isValid());
    // A hybrid image first, as Quorvel writes it: a GPT whose backup is at
    // the image's end, and an ISO 9660 volume.
    ASSERT_EQ(runWriter(std::make_shared<RawWriter>(RawWrite{.image = QUORVEL_TEST_IMAGES "/hybrid-shim.iso"}), stick.disk()).final(),
              JobEvent::finished());
    // And a stray GPT backup in the disk's last sector, as a larger image leaves one.
    {
      QFile device(stick.device());
      ASSERT_TRUE(device.open(QIODevice::ReadWrite));
      device.seek(expected.size - 512);
      device.write(QByteArray("EFI PART").leftJustified(512, 'x'));
    }

    const WriterRun run = runWriter(std::make_shared<StickRestorer>(), stick.disk());
    ASSERT_EQ(run.final(), JobEvent::finished()) << run.final().failure.value_or(JobFailure{}).detail.toStdString();

    const ToolOutput table = runTool("/usr/sbin/sfdisk", {"--json", stick.device()});
    const QJsonObject partitionTable = QJsonDocument::fromJson(table.data).object()["partitiontable"].toObject();
    EXPECT_EQ(partitionTable["label"].toString(), "dos");
    const QJsonArray partitions = partitionTable["partitions"].toArray();
    ASSERT_EQ(partitions.size(), 1);
    EXPECT_EQ(partitions[0].toObject()["type"].toString(), expected.type);
    EXPECT_EQ(partitions[0].toObject()["start"].toInt(), 2048);
    EXPECT_GE(partitions[0].toObject()["size"].toInteger() * 512, expected.size - 2 * MiB);
    // No GPT anywhere: not at the start, not in the last sector.
    EXPECT_EQ(runTool("/usr/sbin/blkid", {"-p", "-o", "value", "-s", "PTTYPE", stick.device()}).text().trimmed(), "dos");
    EXPECT_FALSE(runTool("/usr/sbin/wipefs", {"--no-act", stick.device()}).text().contains("gpt"));
    QFile device(stick.device());
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    device.seek(expected.size - 512);
    EXPECT_EQ(device.read(512), QByteArray(512, '\0'));
    device.close();
    // A sound file system of the right kind and name, mounted.
    EXPECT_EQ(runTool("/usr/sbin/blkid", {"-p", "-o", "value", "-s", "TYPE", stick.partition()}).text().trimmed(), expected.format);
    EXPECT_EQ(runTool("/usr/sbin/blkid", {"-p", "-o", "value", "-s", "LABEL", stick.partition()}).text().trimmed(), "USB STICK");
    QFile mounts("/proc/self/mountinfo");
    ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mounts.readAll().contains(" /media/USB\\040STICK "));
    unmount(stick);
    const ToolOutput check = runTool(expected.fsck, {"-n", stick.partition()});
    EXPECT_EQ(check.code, 0) << check.text().toStdString();
  }
}
