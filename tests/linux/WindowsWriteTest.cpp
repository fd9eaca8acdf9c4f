// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows installer writer on this machine's real parts: a UDF image
// attached by the hdiutil stand-in, a loop device erased, mounted and ejected
// by the real disk tool code, the stick checked afterwards with mtools.
#include "core/words/JobWords.h"
#include "core/words/Localization.h"
#include "core/jobs/StickTester.h"
#include "core/jobs/WindowsWriter.h"

#include "FaultStick.h"
#include "HandMadeIso.h"
#include "LoopStick.h"
#include "RecordingScript.h"
#include "TestFiles.h"
#include "WriterRun.h"

#include "core/jobs/AnswerFile.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include <QDir>
#include <QDirIterator>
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


QStringList foldersUnder(const QString& root) {
  QStringList folders;
  QDirIterator entries(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (entries.hasNext()) folders.append(QDir(root).relativeFilePath(entries.next()));
  folders.sort();
  return folders;
}

// A Windows-like installer tree: nested folders, a folder without files, a
// zero-byte file, a couple of hundred small files, a real WIM, a name with
// blanks (not umlauts: the FUSE FAT server here takes ASCII names only). A last file makes the total one more than a multiple
// of 512, so a loop device can be exactly one byte too small.
QString windowsTree(const QTemporaryDir& directory) {
  const QString root = directory.filePath("tree");
  putFile(root + "/setup.exe", randomBytes(300'000, 1));
  putFile(root + "/autorun.inf", "[AutoRun.Amd64]\nopen=setup.exe\n");
  putFile(root + "/zero.txt", {});
  putFile(root + "/Read me first.txt", "Install Windows\n");
  for (int index = 0; index < 200; ++index) {
    const QString folder = QStringList{"boot/fonts", "efi/microsoft/boot/fonts", "support/logging", "sources/dlmanifests"}[index % 4];
    putFile(QStringLiteral("%1/%2/file%3.dat").arg(root, folder).arg(index), randomBytes(100 + index * 37, index));
  }
  QDir().mkpath(root + "/sources/empty/deeper");
  const QString payload = directory.filePath("payload");
  putFile(payload + "/Windows/System32/kernel.dll", randomBytes(2 * MiB, 7));
  putFile(payload + "/Windows/notepad.exe", randomBytes(150'000, 8));
  const ToolOutput capture = runTool("/usr/bin/wimlib-imagex", {"capture", payload, root + "/sources/install.wim", "Windows 11 Pro"});
  EXPECT_EQ(capture.code, 0) << capture.text().toStdString();
  qint64 total = 0;
  for (const QByteArray& contents : filesUnder(root)) total += contents.size();
  putFile(root + "/sources/pad.bin", QByteArray((1 - total % 512 + 512) % 512, 'p'));
  return root;
}

QString udfImage(const QTemporaryDir& directory, const QString& tree) {
  const QString image = directory.filePath("Win11_English_x64.iso");
  const ToolOutput made = runTool("/usr/bin/genisoimage", {"-quiet", "-udf", "-allow-lowercase", "-relaxed-filenames",
                                                           "-o", image, tree});
  EXPECT_EQ(made.code, 0) << made.text().toStdString();
  return image;
}

// An installer of one 30 MB boot.wim and a small setup.exe: on a stick, the
// big file's data lies between about 3 and 33 MiB.
QString oneBigFileImage(const QTemporaryDir& directory) {
  const QString tree = directory.filePath("tree");
  putFile(tree + "/sources/boot.wim", randomBytes(30'000'000, 5));
  putFile(tree + "/setup.exe", randomBytes(1000, 6));
  return udfImage(directory, tree);
}

qint64 totalOf(const QString& tree) {
  qint64 total = 0;
  for (const QByteArray& contents : filesUnder(tree)) total += contents.size();
  return total;
}

// Nothing of the writer's left mounted: no attached image, no stick volume.
bool nothingMountedFrom(const LoopStick& stick) {
  QFile mounts("/proc/self/mountinfo");
  if (!mounts.open(QIODevice::ReadOnly)) return false;
  const QByteArray table = mounts.readAll();
  return !table.contains("quorvel-hdiutil") && !table.contains(stick.partition().toUtf8());
}

}  // namespace

TEST(WindowsWrite, BuildsABootableFat32StickFromAUdfImage) {
  QTemporaryDir directory;
  const QString tree = windowsTree(directory);
  const QString image = udfImage(directory, tree);
  LoopStick stick(256 * MiB);
  ASSERT_TRUE(stick.isValid());
  const UsbDisk disk = stick.disk();
  ASSERT_EQ(disk.size, 256 * MiB) << "the test-only disk tool lists the loop device as a stick";

  const WriterRun run = runWriter(std::make_shared<WindowsWriter>(WindowsWrite{.image = image}), disk);
  ASSERT_EQ(run.final(), JobEvent::finished()) << run.final().failure.value_or(JobFailure{}).detail.toStdString();
  const qint64 total = totalOf(tree);
  EXPECT_EQ(run.events.first(), JobEvent::progress(JobPhase::erase, 0, total));
  // The check read every file back: its progress follows verify 0.
  const QList<JobEvent> checks = run.progress(JobPhase::verify);
  ASSERT_GE(checks.size(), 2);
  EXPECT_EQ(checks.first(), JobEvent::progress(JobPhase::verify, 0, total));
  EXPECT_GT(checks.last().done, 0);

  // One MBR partition of type 0x0C from 1 MiB on, a sound FAT32 named WININSTALL.
  const ToolOutput table = runTool("/usr/sbin/sfdisk", {"--json", stick.device()});
  const QJsonObject partitionTable = QJsonDocument::fromJson(table.data).object()["partitiontable"].toObject();
  EXPECT_EQ(partitionTable["label"].toString(), "dos");
  const QJsonArray partitions = partitionTable["partitions"].toArray();
  ASSERT_EQ(partitions.size(), 1);
  EXPECT_EQ(partitions[0].toObject()["type"].toString(), "c");
  EXPECT_EQ(partitions[0].toObject()["start"].toInt(), 2048);
  const ToolOutput check = runTool("/usr/sbin/fsck.fat", {"-n", stick.partition()});
  EXPECT_EQ(check.code, 0) << check.text().toStdString();
  EXPECT_EQ(runTool("/usr/sbin/fatlabel", {stick.partition()}).text().trimmed(), "WININSTALL");

  // Every file with its contents, and no folder that holds no file.
  const QString copied = directory.filePath("copied");
  QDir().mkpath(copied);
  const ToolOutput out = runTool("/usr/bin/mcopy", {"-s", "-n", "-i", stick.partition(), "::/*", copied});
  ASSERT_EQ(out.code, 0) << out.text().toStdString();
  EXPECT_TRUE(filesUnder(copied) == filesUnder(tree));
  EXPECT_EQ(filesUnder(copied).keys(), filesUnder(tree).keys());
  QStringList expectedFolders = foldersUnder(tree);
  expectedFolders.removeAll("sources/empty");
  expectedFolders.removeAll("sources/empty/deeper");
  EXPECT_EQ(foldersUnder(copied), expectedFolders);

  // Ejected, the image detached, its folder gone; the job's lines in the log.
  EXPECT_TRUE(nothingMountedFrom(stick));
  EXPECT_TRUE(QDir(stick.temporaryDirectory()).isEmpty());
  const QString log = logLines().join('\n');
  EXPECT_TRUE(log.contains(QString::fromUtf8("windows start: %1 %2 %3 ← Win11_English_x64.iso").arg(disk.id, disk.name).arg(disk.size)));
  EXPECT_TRUE(log.contains("] eraseDisk 0: Started erase on " + disk.id));
  EXPECT_TRUE(logLines().last().endsWith("] windows end: finished"));
}

TEST(WindowsWrite, AStickOneByteTooSmallIsLeftAsItWas) {
  QTemporaryDir directory;
  const QString tree = windowsTree(directory);
  const QString image = udfImage(directory, tree);
  const qint64 size = totalOf(tree) + WindowsWriter::sizeMargin - 1;
  ASSERT_EQ(size % 512, 0);
  LoopStick stick(size);
  ASSERT_TRUE(stick.isValid());
  const QByteArray before = stick.putAtStart(randomBytes(MiB, 99));
  ASSERT_FALSE(before.isEmpty());

  const WriterRun run = runWriter(std::make_shared<WindowsWriter>(WindowsWrite{.image = image}), stick.disk());
  EXPECT_EQ(run.events.size(), 1);
  EXPECT_EQ(run.events.last().failureKind(), JobFailure::Kind::imageTooBig);
  EXPECT_TRUE(stick.contents(MiB) == before);
  EXPECT_TRUE(nothingMountedFrom(stick));
  EXPECT_TRUE(QDir(stick.temporaryDirectory()).isEmpty());
}

// A damaged image (a file entry claiming twice its bytes, or more than any
// image holds) fails before anything is erased, never copied short.
TEST(WindowsWrite, ADamagedImageIsRefusedBeforeTheStickIsTouched) {
  QTemporaryDir directory;
  const QString tree = windowsTree(directory);
  const qint64 length = QFileInfo(tree + "/sources/install.wim").size();
  LoopStick stick(256 * MiB);
  ASSERT_TRUE(stick.isValid());
  const QByteArray before = stick.putAtStart(randomBytes(MiB, 98));
  ASSERT_FALSE(before.isEmpty());
  for (const qint64 claimed : {2 * length, qint64{16} << 40}) {
    SCOPED_TRACE(claimed);
    const QString image = udfImage(directory, tree);
    ASSERT_TRUE(fakes::HandMadeIso::setUdfFileLength(image, length, claimed));
    const WriterRun run = runWriter(std::make_shared<WindowsWriter>(WindowsWrite{.image = image}), stick.disk());
    EXPECT_EQ(run.events.size(), 1);
  EXPECT_EQ(run.events.last().failure.value_or(JobFailure{}).image.value_or(ImageFailure{}).kind, ImageFailure::Kind::readFailed);
    EXPECT_TRUE(stick.contents(MiB) == before);
    EXPECT_TRUE(nothingMountedFrom(stick));
    EXPECT_TRUE(QDir(stick.temporaryDirectory()).isEmpty());
  }
}

TEST(WindowsWrite, AStickThatGivesBackOtherBytesFailsItsCheck) {
  QTemporaryDir directory;
  const QString image = oneBigFileImage(directory);
  const QStringList faults[] = {{"--corrupt-read-at", QString::number(20 * MiB)},
                                {"--fail-write-at", QString::number(20 * MiB)}};
  for (const QStringList& fault : faults) {
    SCOPED_TRACE(fault.join(' ').toStdString());
    FaultStick faulty(128 * MiB, fault);
    ASSERT_TRUE(faulty.isValid());
    LoopStick stick(faulty.path());
    ASSERT_TRUE(stick.isValid());
    const auto writer = std::make_shared<WindowsWriter>(WindowsWrite{.image = image});
    const WriterRun run = runWriter(writer, stick.disk());
    EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::checkFailed);
  EXPECT_EQ(run.final().failure->detail, "sources/boot.wim");
    // Where it failed, found in the volume's allocation table: the block of the file that holds the fault.
    const std::optional<StickRegion> region = run.final().failedRegion;
    ASSERT_TRUE(region);
    EXPECT_LE(region->offset, 20 * MiB);
    EXPECT_GT(region->offset + region->length, 20 * MiB);
    EXPECT_LE(region->length, WindowsWriter::blockSize);
    EXPECT_TRUE(QDir(stick.temporaryDirectory()).isEmpty());
    // Failed, the stick is left unmounted, so that it can be pulled.
    QFile mounts("/proc/self/mountinfo");
    ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
    EXPECT_FALSE(mounts.readAll().contains(stick.partition().toUtf8() + ' ')) << "still mounted";
  }
}

namespace {

QByteArray stickFile(const LoopStick& stick, const QString& rel, const QTemporaryDir& directory) {
  const QString copy = directory.filePath(QFileInfo(rel).fileName());
  QFile::remove(copy);
  const ToolOutput out = runTool("/usr/bin/mcopy", {"-n", "-i", stick.partition(), "::/" + rel, copy});
  EXPECT_EQ(out.code, 0) << out.text().toStdString();
  QFile file(copy);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Setup's answers go into a copy of boot.wim before it reaches the stick
// (whose FAT volume may not let the splitter rewrite a file in place); the
// stick's boot.wim is a whole WIM that holds them, the image as it was. On
// a stick this big the volume's clusters are 4 KiB, and fusefat refuses the
// splitter's writes past a file's end.
TEST(WindowsWrite, SetupsAnswersReachTheSticksBootWimWhole) {
  const QString image = QUORVEL_TEST_IMAGES "/windows11.iso";
  const QByteArray imageBefore = fileBytes(image);
  LoopStick stick(2048 * MiB);
  ASSERT_TRUE(stick.isValid());
  const WindowsAnswers answers{.noRequirements = true, .localAccount = "Setup", .noPrivacyQuestions = true};
  auto writer = std::make_shared<WindowsWriter>(WindowsWrite{.image = image, .answers = answers});
  const WriterRun run = runWriter(writer, stick.disk());
  ASSERT_EQ(run.final(), JobEvent::finished()) << endText(run.final()).toStdString();

  QTemporaryDir copied;
  const QByteArray boot = stickFile(stick, "sources/boot.wim", copied);
  EXPECT_TRUE(boot.startsWith(QByteArray("MSWIM\0\0\0", 8))) << boot.left(8).toHex().toStdString();
  const QString wimlib = "/usr/bin/wimlib-imagex";
  const QString bootCopy = copied.filePath("boot.wim");
  EXPECT_EQ(runTool(wimlib, {"verify", bootCopy}).code, 0);
  const ToolOutput inside = runTool(wimlib, {"extract", bootCopy, "2", "/autounattend.xml", "--to-stdout", "--no-acls"});
  EXPECT_EQ(inside.data, answerFile(answers, {.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 22631}));
  EXPECT_TRUE(runTool(wimlib, {"dir", bootCopy, "2"}).text().contains("/autounattend.xml"));
  EXPECT_FALSE(runTool(wimlib, {"dir", bootCopy, "1"}).text().contains("autounattend"));
  EXPECT_TRUE(fileBytes(image) == imageBefore);
  EXPECT_TRUE(QDir(stick.temporaryDirectory()).isEmpty());
}

// A splitter that can't add the answers fails before the erase, in the
// existing words, and blames nothing on the stick.
TEST(WindowsWrite, AnswersTheSplitterCantAddLeaveTheStickAsItWas) {
  LoopStick stick(256 * MiB);
  ASSERT_TRUE(stick.isValid());
  const QByteArray before = stick.putAtStart(randomBytes(MiB, 97));
  ASSERT_FALSE(before.isEmpty());
  const RecordingScript refusing("wimlib-imagex",
                                 "if [[ $1 == update ]]; then echo 'Operation not permitted' >&2; exit 72; fi\n"
                                 "exec /usr/bin/wimlib-imagex \"$@\"\n");
  platform::Locations locations = platform::locations();
  locations.splitter = refusing.path();
  platform::installLocations(locations);
  auto writer = std::make_shared<WindowsWriter>(
      WindowsWrite{.image = QUORVEL_TEST_IMAGES "/windows11.iso", .answers = {.noPrivacyQuestions = true}});
  const WriterRun run = runWriter(writer, stick.disk());
  EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::answersFailed);
  EXPECT_FALSE(run.final().failure.value_or(JobFailure{}).onStick);
  EXPECT_TRUE(stick.contents(MiB) == before);
  EXPECT_TRUE(nothingMountedFrom(stick));
  EXPECT_TRUE(QDir(stick.temporaryDirectory()).isEmpty());
}

// A lasting bad spot in a file's data: the check fails there, and the stick
// test offered next probes that stretch and finds it.
TEST(WindowsWrite, TheStickTestAfterAFailedCheckFindsTheBadSpot) {
  QTemporaryDir directory;
  const QString image = oneBigFileImage(directory);
  const qint64 size = 256 * MiB;
  const qint64 bad = 25 * MiB + 3 * 4096;
  FaultStick faulty(size, {"--corrupt-reads-from", QString::number(bad), "--corrupt-reads-bytes", "65536"});
  ASSERT_TRUE(faulty.isValid());
  LoopStick stick(faulty.path());
  ASSERT_TRUE(stick.isValid());
  const auto writer = std::make_shared<WindowsWriter>(WindowsWrite{.image = image});
  const WriterRun run = runWriter(writer, stick.disk());
  ASSERT_EQ(run.final().failureKind(), JobFailure::Kind::checkFailed);
  EXPECT_EQ(run.final().failure->detail, "sources/boot.wim");
  EXPECT_TRUE(run.final().failure.value_or(JobFailure{}).onStick);
  const std::optional<StickRegion> region = run.final().failedRegion;
  ASSERT_TRUE(region);
  EXPECT_LE(region->offset, bad);
  EXPECT_GT(region->offset + region->length, bad);
  const WriterRun test = runWriter(std::make_shared<StickTester>(region), stick.disk());
  EXPECT_EQ(endText(test.final()), verdictText({.kind = StickVerdict::Kind::failing, .failingAt = bad, .claimedSize = size}));
}

// `quorvel-cli answers` gives the very answer file a stick written with the
// same options gets, for people who install Windows from elsewhere.
TEST(WindowsWrite, TheCommandLinesAnswerFileIsTheSticks) {
  const QString image = QUORVEL_TEST_IMAGES "/windows11.iso";
  // The fixture's Setup, as the window reads it (WriteFlowTest).
  const WindowsSetup setup{.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 22631};
  const WindowsAnswers answers{.noRequirements = true, .localAccount = "Setup", .noPrivacyQuestions = true,
                               .locale = answerLocaleOf(QLocale::system())};
  const ToolOutput given =
      runTool(QUORVEL_STAGE_BIN "/quorvel-cli", {"answers", "--windows-no-requirements", "--windows-local-account", "Setup",
                                                 "--windows-no-privacy-questions", "--windows-this-region", image});
  ASSERT_EQ(given.code, 0) << given.text().toStdString();
  EXPECT_EQ(given.data, answerFile(answers, setup));
  const ToolOutput none = runTool(QUORVEL_STAGE_BIN "/quorvel-cli", {"answers", QUORVEL_TEST_IMAGES "/disk-gpt.img"});
  EXPECT_EQ(none.code, 1);
  EXPECT_TRUE(none.text().contains("This isn't a Windows installer")) << none.text().toStdString();
}
