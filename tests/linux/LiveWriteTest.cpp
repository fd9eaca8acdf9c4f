// SPDX-License-Identifier: GPL-3.0-or-later
// The live writer on this machine's real parts: images of the two families'
// layouts made by xorriso, attached by the hdiutil stand-in, a loop device
// partitioned, formatted and ejected by the real disk tool code; the stick
// read back afterwards with sfdisk, mtools, debugfs and both fscks.
#include "core/disks/DiskClaim.h"
#include "core/jobs/LiveWriter.h"
#include "core/words/ByteCount.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"

#include "FaultStick.h"
#include "LiveImages.h"
#include "LoopStick.h"
#include "ProcessEnded.h"
#include "RecordingScript.h"
#include "ScopedLocations.h"
#include "TestFiles.h"
#include "WriterRun.h"

#include "core/system/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;

struct Family {
  const char* name;
  bool casper;
  const char* volumeId;
  const char* fatName;
  const char* label;
  QByteArray conf;
  PersistenceSize asked;
  // Each patched file's lines as the stick must hold them; every other file
  // as in the image, casper's loopback.cfg too: its line kept files already.
  QMap<QString, QStringList> patchedLines;
};

const Family families[] = {
    {"casper", true, "Ubuntu 24.04.1 LTS amd64", "UBUNTU_24_0", "casper-rw", {}, PersistenceRest{},
     {{"boot/grub/grub.cfg",
       {"\tlinux\t/casper/vmlinuz boot=casper quiet splash persistent ---",
        "\tlinux\t/casper/vmlinuz boot=casper nomodeset quiet splash persistent ---"}}}},
    {"liveBoot", false, "d-live 12.8.0 gn amd64", "D-LIVE_12_8", "persistence", "/ union\n", qint64(100 * MiB),
     {{"isolinux/live.cfg",
       {"\tappend boot=live components quiet splash persistence",
        "\tappend boot=live components memtest noapic noapm nodma nomce nolapic nosmp nosplash vga=788 persistence"}},
      {"boot/grub/grub.cfg",
       {"search --no-floppy --set=root --label \"D-LIVE_12_8\"",
        "\tlinux\t/live/vmlinuz boot=live components quiet splash findiso=${iso_path} persistence"}}}},
};

QString tree(const QTemporaryDir& directory, bool casper) {
  const QString root = directory.filePath("tree");
  if (casper)
    LiveImages::casperTree(root, "MZ shim and GRUB");
  else
    LiveImages::liveBootTree(root);
  return root;
}

QJsonArray partitionsOf(const QString& device) {
  const ToolOutput table = runTool("/usr/sbin/sfdisk", {"--json", device});
  const QJsonObject object = QJsonDocument::fromJson(table.data).object()["partitiontable"].toObject();
  EXPECT_EQ(object["label"].toString(), "dos");
  return object["partitions"].toArray();
}

// "Name: value" lines of debugfs's stats.
QString statsField(const QString& stats, const QString& name) {
  const QRegularExpression line("^" + QRegularExpression::escape(name) + ":\\s*(.*)$", QRegularExpression::MultilineOption);
  return line.match(stats).captured(1).trimmed();
}

bool nothingMountedFrom(const LoopStick& stick) {
  QFile mounts("/proc/self/mountinfo");
  if (!mounts.open(QIODevice::ReadOnly)) return false;
  const QByteArray table = mounts.readAll();
  // The image is attached under the stick's own temporary folder: other tests' images are theirs.
  return !table.contains(stick.temporaryDirectory().toUtf8()) && !table.contains(stick.device().toUtf8() + 'p');
}

}  // namespace

TEST(LiveWrite, BuildsAStickThatKeepsFilesForEachFamily) {
  for (const Family& family : families) {
    SCOPED_TRACE(family.name);
    QTemporaryDir directory;
    const QString root = tree(directory, family.casper);
    const QString image = LiveImages::isoOf(root, family.volumeId, directory.filePath("live.iso"));
    ASSERT_FALSE(image.isEmpty());
    LoopStick stick(1280 * MiB);
    ASSERT_TRUE(stick.isValid());

    const WriterRun run = runWriter(std::make_shared<LiveWriter>(LiveWrite{.image = image, .kept = family.asked}), stick.disk());
    ASSERT_EQ(run.final(), JobEvent::finished()) << endText(run.final()).toStdString();
    EXPECT_EQ(run.events.first().phase, JobPhase::erase);
    EXPECT_GT(run.progress(JobPhase::verify).last().done, 0) << "every file read back";

    // An MBR: the files' FAT32 of the EFI system type from 1 MiB on, marked
    // to start; the kept files' Linux partition right after it.
    const QJsonArray partitions = partitionsOf(stick.device());
    ASSERT_EQ(partitions.size(), 2);
    const QJsonObject files = partitions[0].toObject(), kept = partitions[1].toObject();
    EXPECT_EQ(files["type"].toString(), "ef");
    EXPECT_TRUE(files["bootable"].toBool());
    EXPECT_EQ(files["start"].toInteger(), 2048);
    EXPECT_EQ(kept["type"].toString(), "83");
    EXPECT_EQ(kept["start"].toInteger(), files["start"].toInteger() + files["size"].toInteger());
    const qint64 keptBytes = kept["size"].toInteger() * 512;
    if (const qint64* asked = std::get_if<qint64>(&family.asked)) {
      EXPECT_EQ(keptBytes, *asked);
    } else {
      EXPECT_EQ(kept["start"].toInteger() * 512 + keptBytes, 1279 * MiB) << "the rest of the stick, to its last MiB";
    }

    const QString fatVolume = stick.partition(), keptVolume = stick.device() + "p2";
    const ToolOutput fatCheck = runTool("/usr/sbin/fsck.fat", {"-n", fatVolume});
    EXPECT_EQ(fatCheck.code, 0) << fatCheck.text().toStdString();
    EXPECT_EQ(runTool("/usr/sbin/fatlabel", {fatVolume}).text().trimmed(), family.fatName);
    const ToolOutput extCheck = runTool("/usr/sbin/e2fsck", {"-fn", keptVolume});
    EXPECT_EQ(extCheck.code, 0) << extCheck.text().toStdString();
    const QString stats = runTool("/usr/sbin/debugfs", {"-R", "stats", keptVolume}).text();
    EXPECT_EQ(statsField(stats, "Filesystem volume name"), family.label);
    EXPECT_EQ(statsField(stats, "Block count").toLongLong() * statsField(stats, "Block size").toLongLong(), keptBytes);
    // debugfs opens with a line of its own version; live-boot's file follows it, casper has none.
    const QByteArray conf = runTool("/usr/sbin/debugfs", {"-R", "cat /persistence.conf", keptVolume}).data;
    const QByteArray confText = conf.mid(conf.indexOf('\n') + 1);
    if (family.conf.isEmpty()) {
      EXPECT_TRUE(confText.contains("File not found")) << confText.toStdString();
    } else {
      EXPECT_EQ(confText, family.conf);
    }

    // Every file, the patched ones with the word on each line that starts the live system.
    const QString copied = directory.filePath("copied");
    QDir().mkpath(copied);
    ASSERT_EQ(runTool("/usr/bin/mcopy", {"-s", "-n", "-i", fatVolume, "::/*", copied}).code, 0);
    const QMap<QString, QByteArray> original = filesUnder(root), onStick = filesUnder(copied);
    EXPECT_EQ(onStick.keys(), original.keys());
    for (auto file = original.begin(); file != original.end(); ++file) {
      SCOPED_TRACE(file.key().toStdString());
      if (!family.patchedLines.contains(file.key())) {
        EXPECT_TRUE(onStick.value(file.key()) == file.value());
        continue;
      }
      const QStringList lines = QString::fromUtf8(onStick.value(file.key())).split('\n');
      for (const QString& line : family.patchedLines[file.key()]) EXPECT_TRUE(lines.contains(line)) << line.toStdString();
      EXPECT_EQ(lines.size(), QString::fromUtf8(file.value()).split('\n').size()) << "no line added or lost";
    }

    EXPECT_TRUE(nothingMountedFrom(stick));
    EXPECT_TRUE(QDir(stick.temporaryDirectory()).isEmpty());
  }
}

// What can't work is refused while the stick still holds what it held.
TEST(LiveWrite, RefusesBeforeErasingWhatCantWork) {
  struct Case {
    const char* name;
    qint64 stickSize;
    PersistenceSize asked;
    std::function<void(const QString& tree)> change;
    bool bigFile;
    JobFailure failure;
  };
  using K = JobFailure::Kind;
  const Case cases[] = {
      {"a file over 4 GiB", 1280 * MiB, PersistenceRest{}, {}, true, JobFailure::of(K::keptFileTooBig, "casper/filesystem.squashfs")},
      {"a stick without 1 GB to spare", 1024 * MiB, PersistenceRest{}, {}, false, JobFailure::of(K::noRoomToKeep)},
      // 1280 MiB less 69 for the files' FAT32, less the table's and the end's MiB.
      {"more kept than the stick holds", 1280 * MiB, qint64(2) << 30, {}, false, JobFailure{.kind = K::keptTooBig, .size = 1209 * MiB}},
      {"a search by the volume's ID", 1280 * MiB, PersistenceRest{},
       [](const QString& tree) {
         putFile(tree + "/boot/grub/loopback.cfg",
                         "search --no-floppy --fs-uuid --set=root 2024-08-27-10-51-31-00\nlinux /casper/vmlinuz boot=casper ---\n");
       },
       false, JobFailure::of(K::bootConfigByUuid, "boot/grub/loopback.cfg")},
      {"no live system", 1280 * MiB, PersistenceRest{},
       [](const QString& tree) {
         QFile::remove(tree + "/boot/grub/loopback.cfg");
         putFile(tree + "/boot/grub/grub.cfg", "menuentry \"Install\" {\n\tlinux /install/vmlinuz quiet\n}\n");
       },
       false, JobFailure::of(K::notLive)},
  };
  for (const Case& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    QTemporaryDir directory;
    const QString root = tree(directory, true);
    if (refusal.change) refusal.change(root);
    // A real one, sparse on disk but written whole into the image: about 15 s.
    if (refusal.bigFile) {
      ASSERT_TRUE(QFile::resize(root + "/casper/filesystem.squashfs", qint64(4100) * MiB));
    }
    const QString image = LiveImages::isoOf(root, "Ubuntu 24.04.1 LTS amd64", directory.filePath("live.iso"));
    ASSERT_FALSE(image.isEmpty());
    LoopStick stick(refusal.stickSize);
    ASSERT_TRUE(stick.isValid());
    const QByteArray before = randomBytes(MiB, 77);
    ASSERT_FALSE(stick.putAtStart(before).isEmpty());

    const WriterRun run = runWriter(std::make_shared<LiveWriter>(LiveWrite{.image = image, .kept = refusal.asked}), stick.disk());
    EXPECT_EQ(run.events.size(), 1);
    EXPECT_EQ(run.final(), JobEvent::failed(refusal.failure)) << endText(run.final()).toStdString();
    EXPECT_TRUE(stick.contents(MiB) == before);
    EXPECT_TRUE(nothingMountedFrom(stick));
    EXPECT_TRUE(QDir(stick.temporaryDirectory()).isEmpty());
  }
}

// A worn stick that keeps nothing written past the files' partition: the
// kept files' volume is read from the stick, not from what the system
// cached while making it, and fails its check.
TEST(LiveWrite, AStickThatLosesTheKeptVolumeFailsItsCheck) {
  QTemporaryDir directory;
  const QString root = tree(directory, true);
  const QString image = LiveImages::isoOf(root, "Ubuntu 24.04.1 LTS amd64", directory.filePath("live.iso"));
  ASSERT_FALSE(image.isEmpty());
  // The files' FAT32 takes 1 MiB of table and 69 MiB; the kept volume starts at 70 MiB.
  FaultStick faulty(1280 * MiB, {"--drop-writes-from", QString::number(70 * MiB)});
  ASSERT_TRUE(faulty.isValid());
  LoopStick stick(faulty.path());
  ASSERT_TRUE(stick.isValid());

  const auto writer = std::make_shared<LiveWriter>(LiveWrite{.image = image, .kept = qint64(100 * MiB)});
  const WriterRun run = runWriter(writer, stick.disk());
  EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::keptCheckFailed);
  EXPECT_EQ(run.final().failedRegion, (StickRegion{70 * MiB, 100 * MiB})) << "the kept files' partition, for the stick test";
  EXPECT_TRUE(nothingMountedFrom(stick));
  EXPECT_TRUE(QDir(stick.temporaryDirectory()).isEmpty());
}

// A write the stick refused, or a file that reads back wrong: the writer
// names where on the stick that file lies, for the stick test offered next.
TEST(LiveWrite, AFailedWriteNamesWhereOnTheStickItFailed) {
  // Within the image's files, which the FAT32 from 1 MiB holds after its tables.
  const qint64 fault = 3 * MiB + 4096;
  // The refused write shows when the volume is flushed, or (where the flush
  // can't tell) in the check that reads the file back: either way the stick's.
  const struct {
    const char* name;
    QStringList faults;
  } cases[] = {
      {"a refused write", {"--fail-write-at", QString::number(fault)}},
      {"a file read back wrong", {"--corrupt-reads-from", QString::number(fault), "--corrupt-reads-bytes", "512"}},
  };
  QTemporaryDir directory;
  const QString root = tree(directory, true);
  const QString image = LiveImages::isoOf(root, "Ubuntu 24.04.1 LTS amd64", directory.filePath("live.iso"));
  ASSERT_FALSE(image.isEmpty());
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    FaultStick faulty(1280 * MiB, testCase.faults);
    ASSERT_TRUE(faulty.isValid());
    LoopStick stick(faulty.path());
    ASSERT_TRUE(stick.isValid());
    const auto writer = std::make_shared<LiveWriter>(LiveWrite{.image = image, .kept = qint64(100 * MiB)});
    const WriterRun run = runWriter(writer, stick.disk());
    const JobFailure failure = run.final().failure.value_or(JobFailure{});
    EXPECT_TRUE(failure.onStick) << endText(run.final()).toStdString();
    const std::optional<StickRegion> region = run.final().failedRegion;
    ASSERT_TRUE(region);
    EXPECT_LE(region->offset, fault);
    EXPECT_GT(region->offset + region->length, fault);
    // That file's data where the system tells (the kernel's FAT), else the files' partition.
    EXPECT_GE(region->offset, MiB);
    EXPECT_LE(region->offset + region->length, 70 * MiB) << "within the files' partition";
    EXPECT_TRUE(nothingMountedFrom(stick));
  }
}

// The erase hangs (a disk tool waiting on a dead device) and ignores a
// request to end: a stop still ends the job at once with the stick
// incomplete, ends the tool and what it started, and frees the stick.
TEST(LiveWrite, AStopEndsAHungEraseAndFreesTheStick) {
  QTemporaryDir directory;
  const QString root = tree(directory, true);
  const QString image = LiveImages::isoOf(root, "Ubuntu 24.04.1 LTS amd64", directory.filePath("live.iso"));
  ASSERT_FALSE(image.isEmpty());
  LoopStick stick(1280 * MiB);
  ASSERT_TRUE(stick.isValid());
  const UsbDisk disk = stick.disk();
  RecordingScript hanging("diskutil", "if [[ $1 == partitionDisk ]]; then\n"
                                      "  trap '' TERM\n"
                                      "  sleep 600 &\n"
                                      "  echo $$ $! > \"$dir/pids.part\"; mv \"$dir/pids.part\" \"$dir/pids\"\n"
                                      "  wait\n"
                                      "  exit 0\n"
                                      "fi\n"
                                      "exec '" + platform::locations().diskTool.toUtf8() + "' \"$@\"\n");
  const ScopedLocations installed([&hanging](platform::Locations& locations) { locations.diskTool = hanging.path(); });
  const QString pids = hanging.directory() + "/pids";

  const auto writer = std::make_shared<LiveWriter>(LiveWrite{.image = image, .kept = qint64(100 * MiB)});
  QTimer stopOnceHung;
  QObject::connect(&stopOnceHung, &QTimer::timeout, [&] {
    if (QFile::exists(pids)) writer->cancel();
  });
  stopOnceHung.start(20);
  // The limit only keeps a failing run from hanging.
  const WriterRun run = runWriter(writer, disk, {}, std::chrono::seconds(60));
  EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::stoppedIncomplete);
  QFile file(pids);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> started = file.readAll().trimmed().split(' ');
  ASSERT_EQ(started.size(), 2);
  EXPECT_TRUE(processEnded(started[0].toLongLong())) << "the disk tool";
  EXPECT_TRUE(processEnded(started[1].toLongLong())) << "what it started";
  EXPECT_TRUE(DiskClaim(disk.id).held()) << "the stick is free";
  EXPECT_TRUE(nothingMountedFrom(stick));
}
