// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/WindowsWriter.h"
#include "core/jobs/PhaseProgress.h"
#include "core/jobs/FatNames.h"
#include "core/jobs/HashStage.h"
#include "core/words/Localization.h"
#include "core/checksums/RunningDigest.h"

#include "FakeDiskTool.h"
#include "FakeImageTool.h"
#include "TestFiles.h"
#include "WindowsWriterSteps.h"
#include "WriterRun.h"

#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include <algorithm>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

// The 64-bit type carries into every product, so 9 * MiB + 17 and sums above 4 GiB are computed
// without int overflow.
constexpr qint64 MiB = 1024 * 1024;
// The largest file that still fits: a file of exactly this size, 4,294,967,295 bytes, is copied
// whole, and limit + 1 is the smallest size that makes the writer split it or refuse.
constexpr qint64 limit = WindowsWriter::fat32Limit;
const QString stopped = "Stopped. The USB stick is incomplete now — write it again or erase it.";
const QString splitterMissing =
    "This Windows ISO needs the splitter tool, which is missing from this copy of Quorvel.";
// Serves both as the key of the scripted answer and as the pattern erased() looks for. The match
// covers the whole argument list, so a change in the writer's erase arguments has to be made here
// too.
const QStringList eraseCall{"eraseDisk", "FAT32", "WININSTALL", "MBRFormat", "disk7"};

// A file of `size` bytes at `root`/`rel`: sparse, with its path as its first bytes.
void makeFile(const QString& root, const QString& rel, qint64 size) {
  // An ASSERT here returns from this helper only; the calling test is marked as failed but goes
  // on.
  const QString path = root + '/' + rel;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Cutting the path to the size keeps tiny files exact: ".hidden" at 5 bytes holds ".hidd", and a
  // size of 0 writes nothing.
  file.write(rel.toUtf8().left(size));
  // Growing the file leaves a hole after the path, so a file of limit + 1 bytes takes hardly any
  // disk space and reads back as zeros.
  ASSERT_TRUE(file.resize(size));
}


// A Windows writer between a fake disk tool that knows stick disk7 and a fake
// image tool that serves the folder `image` as the attached image. With
// `volume` the erased stick comes back mounted there.
class WindowsWriterTest : public ::testing::Test {
protected:
  WindowsWriterTest() {
    images.serveFolder(image());
    QDir().mkpath(image());
    QDir().mkpath(volume());
  }

  // Scripts the disk tool for one whole run: info, erase, mount, unmount, eject. The size goes
  // into both the tool's answer and the returned disk, so the two agree. A test that wants another
  // answer for one of these calls must script it after calling this, as a later call here would
  // set the successful one again.
  UsbDisk stick(qint64 size, bool volumeAppears = true) {
    tool.answer({"info", "-plist", "disk7"}, xmlPlist(externalDiskInfo(size)));
    tool.answer(eraseCall, "Started erase on disk7\nFinished erase on disk7\n");
    // Without this answer the erased volume has no mount point to report, which is how tests play
    // a stick that doesn't come back. One test scripts it later, from inside its event callback.
    if (volumeAppears) tool.answer({"info", "-plist", "disk7s1"}, xmlPlist(QVariantMap{{"MountPoint", volume()}}));
    tool.answer({"unmountDisk", "disk7"}, "Unmount of all volumes on disk7 was successful\n");
    tool.answer({"mountDisk", "disk7"}, "Volume(s) mounted successfully\n");
    tool.answer({"eject", "disk7"}, "Disk disk7 ejected\n");
    return UsbDisk{.id = "disk7", .name = "Stick", .size = size, .bus = "USB"};
  }

  // Reads the current locations, changes the splitter alone and installs the result, so the other
  // paths stay as they were. Call it before the step that starts the splitter. The script object
  // is kept in the fixture because its file must exist for as long as the writer may run it.
  void withSplitter(const QByteArray& body) {
    splitter = std::make_unique<RecordingScript>("wimlib-imagex", body);
    platform::Locations locations = platform::locations();
    locations.splitter = splitter->path();
    platform::installLocations(locations);
  }
  // Points at a name in the temporary folder that is never created, so the splitter counts as
  // missing even on a machine with wimlib installed.
  void withoutSplitter() {
    platform::Locations locations = platform::locations();
    locations.splitter = directory.filePath("no-such-wimlib-imagex");
    platform::installLocations(locations);
  }

  // A fresh image of `files` (path, size), with or without a splitter; the files' total.
  qint64 layImage(const QList<std::pair<QString, qint64>>& files, bool withTheSplitter);

  QString image() const { return directory.filePath("image"); }
  QString volume() const { return directory.filePath("volume"); }
  // Looks through all calls recorded since the last clearCalls(), so a test that runs several
  // writes must clear them between rounds for the answer to be about the current one.
  bool erased() const { return tool.calls().contains(eraseCall); }

  // Runs one write to its end. The writer is stored in the fixture before the run starts, because
  // callbacks passed as onEachEvent call writer->cancel() while it is still going. The files come
  // from the served folder, so most tests never create windows.iso.
  WriterRun write(const UsbDisk& disk, const std::function<void(const JobEvent&)>& onEachEvent = {},
                  const WindowsAnswers& answers = {}) {
    writer = std::make_shared<WindowsWriter>(WindowsWrite{.image = directory.filePath("windows.iso"), .answers = answers});
    return runWriter(writer, disk, onEachEvent);
  }

  // Declared first and therefore destroyed last: the writer, the splitter script and both fakes
  // are gone before the folder that holds their files is removed.
  QTemporaryDir directory;
  FakeDiskTool tool;
  FakeImageTool images;
  std::unique_ptr<RecordingScript> splitter;
  std::shared_ptr<WindowsWriter> writer;
};

// A splitter that prints progress as wimlib-imagex does, then writes the
// first part; its check always passes.
const QByteArray workingSplitter = R"(if [[ $1 == verify ]]; then printf 'Verifying file data: 9 KiB of 9 KiB (100%%) done\n'; exit 0; fi
printf '\rSplitting WIM: 0 KiB of 9 KiB (0%%) written, part 1 of 2'
sleep 0.3
printf '\rSplitting WIM: 4 KiB of 9 KiB (44%%) written, part 1 of 2'
sleep 0.3
printf '\rSplitting WIM: 9 KiB of 9 KiB (100%%) written, part 2 of 2\n'
echo part > "$3"
)";

// Returns the plain sum of the sizes, the figure that callers add WindowsWriter::sizeMargin to
// when they choose a disk size at or just below what is needed.
qint64 WindowsWriterTest::layImage(const QList<std::pair<QString, qint64>>& files, bool withTheSplitter) {
  // Files of the previous round would otherwise count towards this one. With an empty list no
  // image folder is left at all, so the caller has to make one.
  QDir(image()).removeRecursively();
  qint64 total = 0;
  for (const auto& [rel, size] : files) {
    makeFile(image(), rel, size);
    total += size;
  }
  if (withTheSplitter) withSplitter(workingSplitter);
  else withoutSplitter();
  return total;
}

}  // namespace

// What a FAT32 stick can't hold, found before anything is erased.
TEST(FatNames, TheNamesAStickCantHold) {
  // nullopt means that all the paths fit. Otherwise the result is the path down to the first bad
  // part, so "trailing./file" gives "trailing." and not the whole path. For names differing only
  // in case, the one expected is the later in character order: "Dir" sorts after "DIR", though it
  // stands first in its list. Two files sharing one folder are no clash.
  const struct {
    QStringList paths;
    std::optional<QString> unfit;
  } cases[] = {
      {{"setup.exe", "sources/boot.wim", "efi/boot/bootx64.efi", "Ünïcödé name.txt"}, std::nullopt},
      {{"a:b"}, "a:b"},
      {{"dir/what?.txt"}, "dir/what?.txt"},
      {{"back\\slash", "x"}, "back\\slash"},
      {{QString("tab\tname")}, QString("tab\tname")},
      {{"ends with a dot."}, "ends with a dot."},
      {{"ends with a blank "}, "ends with a blank "},
      {{"trailing./file"}, "trailing."},
      {{"README", "readme"}, "readme"},
      {{"Dir/a.txt", "DIR/b.txt"}, "Dir"},
      {{"Ärger", "ärger"}, "ärger"},
      {{"same/file", "same/other"}, std::nullopt},
  };
  for (const auto& item : cases) EXPECT_EQ(unfitForFat(item.paths), item.unfit) << item.paths.join(", ").toStdString();
}

TEST_F(WindowsWriterTest, RefusesBeforeTheStickIsTouched) {
  struct Case {
    const char* name;
    QList<std::pair<QString, qint64>> files;
    // With setup.exe at 1000 bytes and a margin of -1 the disk has 64,000,999 bytes and is
    // refused; the test of layouts at the limits shows that one byte more is enough.
    qint64 margin;  // disk size beyond total + 64,000,000
    bool splitter;
    JobFailure failure;
  };
  using K = JobFailure::Kind;
  // Only an install.wim in a sources folder can be split, so install.esd and Big/Disk.img are
  // refused even with a splitter at hand. The folder and file name match in any case:
  // SOURCES/INSTALL.WIM gets as far as splitterMissing instead of unsplittable.
  const Case cases[] = {
      {"folders only", {}, 0, true, JobFailure::of(K::installerEmpty)},
      {"one byte short", {{"setup.exe", 1000}}, -1, true, JobFailure::of(K::imageTooBig)},
      {"oversized install.esd",
       {{"sources/install.esd", limit + 1}},
       0,
       true,
       JobFailure::of(K::unsplittable, "sources/install.esd")},
      {"oversized outside sources",
       {{"Big/Disk.img", limit + 1}, {"sources/install.wim", limit + 1}},
       0,
       true,
       JobFailure::of(K::unsplittable, "Big/Disk.img")},
      {"no splitter", {{"SOURCES/INSTALL.WIM", limit + 1}}, 0, false, JobFailure::of(K::splitterMissing)},
      {"a name FAT forbids", {{"setup.exe", 10}, {"notes/a:b", 10}}, 0, true, JobFailure::of(K::unfitName, "notes/a:b")},
      {"names that differ in case only", {{"README", 10}, {"readme", 10}}, 0, true, JobFailure::of(K::unfitName, "readme")},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    const qint64 total = layImage(item.files, item.splitter);
    // Gives each image a folder without files. For "folders only" it is all there is, which shows
    // that an image counts as empty by its files, not by its folders.
    QDir().mkpath(image() + "/efi/boot");
    tool.clearCalls();
    const WriterRun run = write(stick(total + WindowsWriter::sizeMargin + item.margin));
    // A single event means that the failure came without the erase phase having been announced.
    EXPECT_EQ(run.events.size(), 1);
    EXPECT_EQ(run.events.last(), JobEvent::failed(item.failure));
    EXPECT_FALSE(erased());
    // The image tool's calls aren't cleared between rounds, so this counts those of all rounds so
    // far; the sum stays even as long as attaches and detaches come in pairs.
    EXPECT_EQ(images.calls().size() % 2, 0) << "every attach has its detach";
    EXPECT_TRUE(images.temporaryEntries().isEmpty());
  }
}

TEST_F(WindowsWriterTest, AStopWhileExaminingWritesNothing) {
  makeFile(image(), "setup.exe", 1000);
  writer = std::make_shared<WindowsWriter>(WindowsWrite{.image = directory.filePath("windows.iso")});
  writer->cancel();  // the flag stays set, so the check after examining sees it
  const WriterRun run = runWriter(writer, stick(100 * MiB));
  EXPECT_EQ(run.events.size(), 1);
  // The kind for a stop before the erase, unlike stoppedIncomplete after it: the stick still holds
  // what it held.
  EXPECT_EQ(run.events.last().failureKind(), JobFailure::Kind::stoppedUntouched);
  EXPECT_FALSE(erased());
}

TEST_F(WindowsWriterTest, AnImageThatWontAttachLeavesNoFolder) {
  images.refuseAttach();
  const WriterRun run = write(stick(100 * MiB));
  EXPECT_EQ(run.events.size(), 1);
  EXPECT_EQ(run.events.last(), JobEvent::failed(JobFailure::ofImage({ImageFailure::Kind::cantOpen, {}})));
  EXPECT_TRUE(images.temporaryEntries().isEmpty());
}

TEST_F(WindowsWriterTest, LayoutsAtTheLimitsGoOnToErase) {
  struct Case {
    const char* name;
    QList<std::pair<QString, qint64>> files;
    bool splitter;
  };
  // The counterparts of the refusals: a file of exactly the limit needs no splitter, and an
  // install.wim may be split in any sources folder, in any letter case, and more than once per
  // image.
  const Case cases[] = {
      {"exactly total + margin", {{"setup.exe", 1000}}, false},
      {"a file of exactly 4,294,967,295 bytes, no splitter", {{"sources/boot.wim", limit}}, false},
      {"install.wim in another folder", {{"x64/sources/install.wim", limit + 1}}, true},
      {"two install.wim", {{"x64/sources/install.wim", limit + 1}, {"x86/Sources/Install.WIM", limit + 1}}, true},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    const qint64 total = layImage(item.files, item.splitter);
    const UsbDisk disk = stick(total + WindowsWriter::sizeMargin);
    // Replaces the success that stick() has just scripted, so it must come after it. Exit code 1
    // ends the run at the erase, and files of more than 4 GiB are never copied.
    tool.answer(eraseCall, "Started erase on disk7\nErasing refused: disk7 holds the running system\n", 1);
    const WriterRun run = write(disk);
    // The erase announcement and the failure. Getting as far as the first shows that the layout
    // was accepted.
    ASSERT_EQ(run.events.size(), 2);
    EXPECT_EQ(run.events.first(), JobEvent::progress(JobPhase::erase, 0, total));
    EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::eraseFailed);
    // The tool's line stands just before the closing line of the log. It holds the exit code and
    // the output, with line breaks written as \n so that one call stays on one line.
    EXPECT_TRUE(logLines().last(2).first().endsWith(
        "] eraseDisk 1: Started erase on disk7\\nErasing refused: disk7 holds the running system\\n"));
  }
}

// The image file's own digest, held to the publisher's while the files are
// copied out of it: a difference fails the write after the check (the stick
// stays unejected), never "Done!"; a match finishes it.
TEST_F(WindowsWriterTest, ThePublishersDigestIsHeldBesideTheCopy) {
  makeFile(image(), "setup.exe", 3 * MiB);
  withoutSplitter();
  const QString iso = directory.filePath("windows.iso");
  // These bytes have nothing to do with setup.exe in the served folder: the digest is taken over
  // the image file itself, while the copied files come from the attached folder.
  const QByteArray bytes = randomBytes(2 * MiB + 3, 41);
  writeFile(iso, bytes);
  const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  // Seen to match before the write, and changed since: found out all the same.
  const struct {
    QByteArray expected;
    // Decides how a difference is reported: imageMismatch if the image was never seen to match,
    // imageChanged if it was.
    bool matchedBefore;
    JobEvent final;
  } cases[] = {
      {digest, false, JobEvent::finished()},
      {QByteArray(64, 'e'), false, JobEvent::failed(JobFailure::Kind::imageMismatch)},
      {QByteArray(64, 'e'), true, JobEvent::failed(JobFailure::Kind::imageChanged)},
  };
  for (const auto& [expected, matchedBefore, final] : cases) {
    SCOPED_TRACE(expected.left(8).toStdString() + (matchedBefore ? " matched before" : ""));
    // The calls pile up over the rounds, so each round is measured against the count before it:
    // one more eject for a finished write, none for a failed one.
    const qsizetype ejectsBefore = tool.calls().count({"eject", "disk7"});
    // Built here and not through write(), which has no parameter for an expected digest.
    writer = std::make_shared<WindowsWriter>(
        WindowsWrite{.image = iso, .expected = ExpectedDigest{DigestAlgorithm::sha256, expected, ExpectedDigest::Of::file, matchedBefore}});
    const WriterRun run = runWriter(writer, stick(3 * MiB + WindowsWriter::sizeMargin));
    EXPECT_EQ(run.final(), final);
    EXPECT_EQ(tool.calls().count({"eject", "disk7"}), ejectsBefore + (final.kind == JobEvent::Kind::finished ? 1 : 0));
  }
}

// A stop while the end waits for the image's digest ends it at once, as a
// stop in the check.
TEST_F(WindowsWriterTest, AStopWhileTheDigestIsTakenEndsTheWait) {
  makeFile(image(), "setup.exe", MiB);
  withoutSplitter();
  const QString iso = directory.filePath("windows.iso");
  writeFile(iso, "ISO");
  ASSERT_TRUE(QFile::resize(iso, qint64(8) << 30));  // a hole: long to hash, nothing on disk
  writer = std::make_shared<WindowsWriter>(
      WindowsWrite{.image = iso, .expected = ExpectedDigest{DigestAlgorithm::sha256, QByteArray(64, 'e'), ExpectedDigest::Of::file, false}});
  const WriterRun run = runWriter(writer, stick(MiB + WindowsWriter::sizeMargin), [this](const JobEvent& event) {
    // The last file checked: what is left is the wait for the digest.
    if (event.phase == JobPhase::verify && event.total > 0 && event.done == event.total) writer->cancel();
  });
  // The expected digest is wrong on purpose: had the hashing run to its end, the result would be
  // imageMismatch. This kind therefore shows that the stop cut the wait short.
  EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::stoppedInCheck);
}

TEST_F(WindowsWriterTest, CopiesEveryFileAndChecksItsSize) {
  makeFile(image(), "setup.exe", 3 * MiB);
  makeFile(image(), "sources/boot.wim", 9 * MiB + 17);  // three blocks, the last one short
  makeFile(image(), "boot/fonts/segoe.ttf", 12345);
  makeFile(image(), "zero.txt", 0);
  makeFile(image(), ".hidden", 5);
  QDir().mkpath(image() + "/empty/deeper");
  // zero.txt and the empty folders add nothing, and .hidden counts like any other file. The total
  // has to be exact, as the progress events below are compared with it.
  const qint64 total = 3 * MiB + 9 * MiB + 17 + 12345 + 5;
  withoutSplitter();

  const WriterRun run = write(stick(total + WindowsWriter::sizeMargin));
  ASSERT_EQ(run.final(), JobEvent::finished());
  EXPECT_TRUE(run.allOnMainThread);
  EXPECT_EQ(filesUnder(volume()), filesUnder(image()));
  EXPECT_FALSE(QFileInfo::exists(volume() + "/empty")) << "folders without files are not made";

  // erase 0; timed writes; verify 0; timed checks of the bytes read back; the end.
  EXPECT_EQ(run.events.first(), JobEvent::progress(JobPhase::erase, 0, total));
  // Splits the events into erase 0, writes, verify 0, checks and the end. With verify 0 at index
  // 5, the writes are events 1 to 4, and the checks run from 6 to the last but one. The ASSERT
  // also catches a missing verify 0, for which indexOf gives -1.
  const qsizetype checkStart = run.events.indexOf(JobEvent::progress(JobPhase::verify, 0, total));
  ASSERT_GT(checkStart, 1);
  const QList<JobEvent> writes = run.events.mid(1, checkStart - 1);
  const QList<JobEvent> checks = run.events.mid(checkStart + 1, run.events.size() - checkStart - 2);
  // Comparing the slices with the events picked by phase shows that no event of one phase strays
  // into the other.
  EXPECT_EQ(writes, run.progress(JobPhase::write));
  EXPECT_EQ(run.progress(JobPhase::verify), QList{run.events[checkStart]} + checks);
  for (const QList<JobEvent>& phase : {writes, checks}) {
    ASSERT_FALSE(phase.isEmpty());
    for (qsizetype index = 0; index < phase.size(); ++index) {
      EXPECT_GT(phase[index].done, 0);
      EXPECT_LE(phase[index].done, total);
      if (index > 0) {
        // Equal neighbours are allowed, so progress may repeat a value but must not go back, not
        // even from one file to the next.
        EXPECT_GE(phase[index].done, phase[index - 1].done);
      }
    }
  }

  const QList<QStringList> calls = tool.calls();
  // Looked at (beside the system's disks) before it is erased.
  EXPECT_LT(calls.indexOf(QStringList{"info", "-plist", "disk7"}), calls.indexOf(eraseCall));
  EXPECT_TRUE(calls.contains(eraseCall));
  // Mounted afresh for the check, which then reads from the stick, not the cache.
  EXPECT_EQ(calls.mid(calls.size() - 4),
            (QList<QStringList>{{"unmountDisk", "disk7"}, {"mountDisk", "disk7"}, {"info", "-plist", "disk7s1"}, {"eject", "disk7"}}));
  // Attached at a fresh quorvel-win-UUID folder, detached after the eject, folder gone.
  const QList<QStringList> attaches = images.calls();
  ASSERT_EQ(attaches.size(), 2);
  // The seventh argument of the attach call is the mount folder. value() gives an empty string if
  // the list is shorter, so the pattern below fails instead of the access crashing.
  const QString folder = attaches[0].value(6);
  EXPECT_TRUE(QFileInfo(folder).fileName().contains(
      QRegularExpression("^quorvel-win-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")));
  EXPECT_EQ(attaches[1], (QStringList{"detach", "-force", folder}));
  EXPECT_TRUE(images.temporaryEntries().isEmpty());

  const QStringList lines = logLines();
  EXPECT_TRUE(lines.first().endsWith(QString::fromUtf8("] windows start: disk7 Stick %1 ← windows.iso")
                                         .arg(total + WindowsWriter::sizeMargin)));
  EXPECT_TRUE(lines.last().endsWith("] windows end: finished"));
}

TEST_F(WindowsWriterTest, AnOversizedInstallWimIsSplitIntoSwmParts) {
  makeFile(image(), "setup.exe", 100);
  makeFile(image(), "sources/install.wim", limit + 1);
  // The pauses in this script let its 0%, 44% and 100% arrive as separate chunks, since only the
  // last percentage of a chunk is reported. 44% of 4,294,967,296 bytes is 1,889,785,610, rounded
  // down; with setup.exe's 100 bytes before it, the event looked for at the end has 1,889,785,710
  // done.
  withSplitter(workingSplitter);
  // Progress counts the size of the source file, 100 + limit + 1, although the script leaves only
  // a few bytes on the stick.
  const qint64 total = limit + 101;

  const WriterRun run = write(stick(total + WindowsWriter::sizeMargin));
  ASSERT_EQ(run.final(), JobEvent::finished());
  ASSERT_EQ(splitter->calls().size(), 2);
  const QStringList arguments = splitter->calls().first();
  // The parts are verified through the first one. This script makes no others, so no --ref
  // argument follows.
  EXPECT_EQ(splitter->calls().last(), (QStringList{"verify", volume() + "/sources/install.swm"}));
  EXPECT_EQ(arguments.size(), 4);
  EXPECT_EQ(arguments.value(0), "split");
  EXPECT_TRUE(arguments.value(1).endsWith("/sources/install.wim"));
  EXPECT_EQ(arguments.value(2), volume() + "/sources/install.swm");
  // The part size in MiB: 3800 MiB is 3,984,588,800 bytes, below the 4,294,967,295 a single file
  // may have.
  EXPECT_EQ(arguments.value(3), "3800");
  EXPECT_FALSE(QFileInfo::exists(volume() + "/sources/install.wim"));
  EXPECT_TRUE(QFileInfo::exists(volume() + "/sources/install.swm"));
  // The splitter's 44% shows within the file, after setup.exe's 100 bytes.
  EXPECT_TRUE(run.events.contains(JobEvent::progress(JobPhase::write, 100 + (limit + 1) * 44 / 100, total)));
}

TEST_F(WindowsWriterTest, SplitPartsThatFailTheirCheckNameTheFirstPart) {
  makeFile(image(), "sources/install.wim", limit + 1);
  // ${3%.swm} cuts the ending off the output path, so the script leaves install.swm, install2.swm
  // and install3.swm. Each call other than split then fails with 28.
  withSplitter(R"(if [[ $1 == split ]]; then echo one > "$3"; echo two > "${3%.swm}2.swm"; echo three > "${3%.swm}3.swm"; exit 0; fi
printf 'ERROR: "install.swm" failed verification!\n'; exit 28)");
  const WriterRun run = write(stick(limit + 1 + WindowsWriter::sizeMargin));
  EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::checkFailed);
  EXPECT_EQ(run.final().failure->detail, "sources/install.swm");
  const QString parts = volume() + "/sources/install";
  // The further parts must be passed with --ref, because a part alone doesn't hold all the data
  // that the WIM refers to.
  EXPECT_EQ(splitter->calls().last(),
            (QStringList{"verify", parts + ".swm", "--ref=" + parts + "2.swm", "--ref=" + parts + "3.swm"}));
  EXPECT_TRUE(logLines().join('\n').contains("] wimlib verify 28: ERROR: \"install.swm\" failed verification!\\n"));
  EXPECT_FALSE(tool.calls().contains(QStringList{"eject", "disk7"}));
}

TEST_F(WindowsWriterTest, TheRealSplitterFindsAPartDamagedOnTheStick) {
  // Real parts of a real WIM, split small, the second damaged on the "stick"
  // before the check; the check is the real wimlib-imagex verify.
  const QString payload = directory.filePath("payload");
  QDir().mkpath(payload);
  QFile::rename(randomImage(directory, "a.bin", 3 * MiB), payload + "/a.bin");
  QFile::rename(randomImage(directory, "b.bin", 2 * MiB), payload + "/b.bin");
  const QString wim = directory.filePath("small.wim");
  // Without compression the payload keeps its 5 MiB, which is enough for several parts at a part
  // size of 1 MiB.
  ASSERT_EQ(runTool("/usr/bin/wimlib-imagex", {"capture", payload, wim, "Windows", "--compress=none"}).code, 0);
  // Serves only to be too big, so that the writer calls the splitter; the script below ignores it
  // and splits the small real WIM instead.
  makeFile(image(), "sources/install.wim", limit + 1);
  // conv=notrunc overwrites four bytes in the middle of the second part and keeps its length, so a
  // comparison of sizes would miss the damage. All other calls go to the real tool with their
  // arguments unchanged.
  withSplitter(("if [[ $1 == split ]]; then /usr/bin/wimlib-imagex split '" + wim.toUtf8() +
                R"(' "$3" 1 || exit 1; printf 'XXXX' | dd of="${3%.swm}2.swm" bs=1 seek=100000 conv=notrunc status=none; exit 0; fi
exec /usr/bin/wimlib-imagex "$@")"));
  const WriterRun run = write(stick(limit + 1 + WindowsWriter::sizeMargin));
  EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::checkFailed);
  // The damage is in the second part, but the failure names the first, since the parts are checked
  // as one set.
  EXPECT_EQ(run.final().failure->detail, "sources/install.swm");
  EXPECT_TRUE(QFileInfo::exists(volume() + "/sources/install3.swm"));
  EXPECT_TRUE(logLines().join('\n').contains("] wimlib verify 28: "));
}

TEST_F(WindowsWriterTest, AStopDuringTheCheckLeavesTheStickInPlace) {
  makeFile(image(), "setup.exe", 3 * MiB);
  withoutSplitter();
  const WriterRun run = write(stick(100 * MiB), [this](const JobEvent& event) {
    // This runs for each verify event, so cancel() may be called more than once; the first call,
    // at the start of the check, is the one that counts.
    if (event.phase == JobPhase::verify) writer->cancel();
  });
  EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::stoppedInCheck);
  EXPECT_FALSE(tool.calls().contains(QStringList{"eject", "disk7"}));
}

TEST_F(WindowsWriterTest, TheCheckReadsBackEveryByte) {
  makeFile(image(), "boot.wim", 9 * MiB + 3);
  // The steps are called directly, with no disk and no image, so an empty order is enough.
  WindowsWriter steps{WindowsWrite{}};
  QByteArray digest;
  QList<qint64> ticks;
  const auto tick = [&](qint64 done) { ticks.append(done); };
  const QString onStick = volume() + "/boot.wim";
  // The tests' copy step keeps no digest: copy it here, with the writer's own.
  ASSERT_EQ(WindowsWriterSteps::copyKeepingDigest(steps, image() + "/boot.wim", onStick, tick, digest), std::nullopt);
  // The copy reported through the same callback; without this its ticks would be mixed with those
  // of the check.
  ticks.clear();
  EXPECT_EQ(WindowsWriterSteps::checkFile(steps, onStick, 9 * MiB + 3, digest, tick), std::nullopt);
  // Ticks are running totals after each block of 4 MiB, the last one being the short rest of 1 MiB
  // + 3 bytes.
  EXPECT_EQ(ticks, (QList<qint64>{4 * MiB, 8 * MiB, 9 * MiB + 3}));

  const QString failed = fill(L("The check failed for %@. The stick may be faulty."), {"boot.wim"});
  QFile file(onStick);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // Changes one byte inside the second block. That place is in the file's hole and read as zero,
  // so "X" is a real difference while the size stays right: only the digest can tell.
  file.seek(6 * MiB);
  file.write("X");
  file.close();
  EXPECT_EQ(WindowsWriterSteps::checkFile(steps, onStick, 9 * MiB + 3, digest, tick), failed);
  ASSERT_TRUE(QFile::resize(onStick, 8 * MiB));
  EXPECT_EQ(WindowsWriterSteps::checkFile(steps, onStick, 9 * MiB + 3, digest, tick), failed);
  EXPECT_EQ(WindowsWriterSteps::checkFile(steps, volume() + "/gone.wim", 9 * MiB + 3, digest, tick),
            fill(L("The check failed for %@. The stick may be faulty."), {"gone.wim"}));
  // The file is still cut to 8 MiB here, yet the answer is the stop and not the failed check. The
  // stop stays set on this object, so this has to be the last case.
  steps.cancel();
  EXPECT_EQ(WindowsWriterSteps::checkFile(steps, onStick, 9 * MiB + 3, digest, tick),
            "Stopped during the check. The USB stick is probably fine, but wasn't checked.");
}

TEST_F(WindowsWriterTest, AVolumeThatNeverAppearsIsAskedForTwentyTimes) {
  makeFile(image(), "setup.exe", 100);
  withoutSplitter();
  const WriterRun run = write(stick(100 * MiB, false));
  EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::notBackAfterErase);
  // An exact count: the writer asks no more once it has given up, and doesn't give up sooner.
  EXPECT_EQ(tool.calls().count(QStringList{"info", "-plist", "disk7s1"}), 20);
  EXPECT_FALSE(tool.calls().contains(QStringList{"eject", "disk7"}));
  EXPECT_TRUE(images.temporaryEntries().isEmpty());
}

// Whatever ends a write after the erase, the stick is left unmounted, so
// that it can be pulled; only a finished write ejects it.
TEST_F(WindowsWriterTest, AWriteThatEndsEarlyLeavesTheStickUnmounted) {
  makeFile(image(), "sources/boot.wim", 10 * MiB);
  withoutSplitter();
  // The erased volume appears only once the stop is made, so that the
  // copy can't end before it.
  const WriterRun run = write(stick(100 * MiB, false), [this](const JobEvent& event) {
    if (event.phase != JobPhase::erase) return;
    // The stop is made before the volume is allowed to appear, so a writer that finds the volume
    // is already stopped.
    writer->cancel();
    tool.answer({"info", "-plist", "disk7s1"}, xmlPlist(QVariantMap{{"MountPoint", volume()}}));
  });
  EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::stoppedIncomplete);
  // The stop may end the erase itself, before it started or while it ran:
  // whatever it mounted is unmounted after it.
  const QList<QStringList> calls = tool.calls();
  const qsizetype erasedAt = calls.indexOf(eraseCall);
  // A stop before the erase call gives an index of -1, which becomes 0 so that all calls are
  // searched. Otherwise only an unmount at or after the erase counts, not one made before it.
  EXPECT_TRUE(calls.mid(std::max<qsizetype>(erasedAt, 0)).contains(QStringList{"unmountDisk", "disk7"}));
  EXPECT_FALSE(calls.contains(QStringList{"eject", "disk7"}));
}

TEST_F(WindowsWriterTest, CopyFailuresNameWhatFailed) {
  makeFile(image(), "setup.exe", 100);
  // On Linux a folder can be opened for reading, but reading from it fails. This brings out the
  // error in the middle of a copy, as distinct from a source that can't be opened.
  QDir().mkpath(image() + "/folder");
  WindowsWriter steps{WindowsWrite{}};
  const auto noTick = [](qint64) {};
  EXPECT_EQ(WindowsWriterSteps::copy(steps, image() + "/missing.dll", volume() + "/missing.dll", noTick),
            "Can't read missing.dll from the ISO.");
  EXPECT_EQ(WindowsWriterSteps::copy(steps, image() + "/setup.exe", volume() + "/no/such/folder/setup.exe", noTick),
            "Can't write setup.exe to the USB stick.");
  EXPECT_EQ(WindowsWriterSteps::copy(steps, image() + "/folder", volume() + "/folder", noTick),
            "Reading the ISO file failed.");
  // /dev/full opens normally and answers each write with ENOSPC, so it plays a full stick without
  // filling one.
  EXPECT_EQ(WindowsWriterSteps::copy(steps, image() + "/setup.exe", "/dev/full", noTick),
            fill(L("Writing failed (%@). Try another USB port or stick."), {QString::fromLocal8Bit(std::strerror(ENOSPC))}));
  // Only what the stick did blames the stick (and offers a stick test).
  EXPECT_FALSE(WindowsWriterSteps::copyFailure(steps, image() + "/missing.dll", volume() + "/missing.dll")->onStick);
  EXPECT_FALSE(WindowsWriterSteps::copyFailure(steps, image() + "/folder", volume() + "/folder")->onStick);
  EXPECT_TRUE(WindowsWriterSteps::copyFailure(steps, image() + "/setup.exe", "/dev/full")->onStick);
}

TEST_F(WindowsWriterTest, AStopDuringACopyEndsAfterTheCurrentBlock) {
  makeFile(image(), "sources/boot.wim", 10 * MiB);
  WindowsWriter steps{WindowsWrite{}};
  QList<qint64> ticks;
  const auto result = WindowsWriterSteps::copy(steps, image() + "/sources/boot.wim", volume() + "/boot.wim",
                                               [&](qint64 done) {
                                                 ticks.append(done);
                                                 // The stop comes from within the first tick, when 4
                                                 // MiB are written. The unhindered copy would have
                                                 // reported 4, 8 and 10 MiB.
                                                 steps.cancel();
                                               });
  EXPECT_EQ(result, stopped);
  EXPECT_EQ(ticks, QList<qint64>{4 * MiB});
  // The partial file is left in place, in keeping with the stop message, which calls the stick
  // incomplete.
  EXPECT_EQ(QFileInfo(volume() + "/boot.wim").size(), 4 * MiB);
}

TEST(SplitterOutput, PercentagesBecomeBytesOfTheFile) {
  struct Case {
    const char* chunk;
    std::optional<qint64> percent;
  };
  // The last whole "(number%)" of a chunk wins. Nothing is carried over, so a percentage cut
  // between two chunks is lost from both, and a blank before the % sign makes it no match.
  const Case cases[] = {
      {"\rSplitting WIM: 2930 KiB of 8789 KiB (33%) written, part 2 of 3", 33},
      {"(10%) written\r(12%) written", 12},
      {"Splitting WIM: 2930 KiB of 8789 KiB (3", std::nullopt},  // a chunk cut inside a percentage
      {"3%) written", std::nullopt},
      {"Writing parts\n", std::nullopt},
      {"(%) (12 %) (x%)", std::nullopt},
      {"(99999999999999999999%)", 0},  // digits that don't read as a number
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.chunk);
    EXPECT_EQ(lastSplitPercentage(QString::fromUtf8(item.chunk)), item.percent);
  }
  // Half of 999 is 499.5 and is rounded down.
  EXPECT_EQ(shareOf(999, 50), 499);
  EXPECT_EQ(shareOf(limit + 1, 100), limit + 1);
  // Multiplying this size by 100 would overflow 64 bits, so the share must be worked out without
  // that product. The next case, 1000%, must be capped instead of wrapping round.
  EXPECT_EQ(shareOf(std::numeric_limits<qint64>::max(), 100), std::numeric_limits<qint64>::max());
  EXPECT_EQ(shareOf(std::numeric_limits<qint64>::max(), 1000), std::numeric_limits<qint64>::max());
}

TEST_F(WindowsWriterTest, TheSplitterTicksOncePerChunkWithItsLastPercentage) {
  // The pauses split the output into four chunks. The first holds two percentages and the second
  // none; "(5" and "0%)" arrive apart and are not joined to 50%.
  withSplitter(R"(printf '(10%%) written\r(12%%) written\r'
sleep 0.3
printf 'no percentage here\r'
sleep 0.3
printf '(5'
sleep 0.3
printf '0%%)'
)");
  WindowsWriter steps{WindowsWrite{}};
  QList<qint64> ticks;
  const auto result =
      WindowsWriterSteps::split(steps, "/image/sources/install.wim", "/stick/sources/install.swm", 999,
                                [&](qint64 done) { ticks.append(done); });
  EXPECT_EQ(result, std::nullopt);
  // 12% of 999 is 119.88, rounded down to 119; the 10% before it in the same chunk brings no tick
  // of its own.
  EXPECT_EQ(ticks, QList<qint64>{119});
  const QStringList expected{"split", "/image/sources/install.wim", "/stick/sources/install.swm", "3800"};
  EXPECT_EQ(splitter->calls(), QList<QStringList>{expected});
}

TEST_F(WindowsWriterTest, AStopEndsTheSplitterWhateverItsExitStatus) {
  // Like the real tool, this one has no handler: here it notes the signal and exits 0.
  withSplitter(R"(trap 'touch "$dir/terminated"; exit 0' TERM
printf '(1%%)'
while :; do sleep 0.05; done
)");
  WindowsWriter steps{WindowsWrite{}};
  // Atomic because the callback sets it on the worker thread while the test thread polls it. The
  // result needs no such care, as it is read only after join().
  std::atomic<bool> started = false;
  std::optional<QString> result;
  // split() returns only when the tool has ended, so it needs its own thread for the test to be
  // able to stop it midway.
  std::thread worker([&] {
    result = WindowsWriterSteps::split(steps, "/image/install.wim", "/stick/install.swm", 1000,
                                       [&](qint64) { started = true; });
  });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The script sets its trap before it prints 1%, so after the first tick the signal is sure to
  // find the handler in place.
  steps.cancel();
  worker.join();
  // The script exits with 0, which alone would mean success; the stop takes precedence over the
  // exit status.
  EXPECT_EQ(result, stopped);
  EXPECT_TRUE(QFileInfo::exists(splitter->directory() + "/terminated"));
  steps.cancel();  // once more, with the splitter gone: nothing happens
}

TEST_F(WindowsWriterTest, SplitterFailuresAndTheLastFiveHundredCharacters) {
  WindowsWriter steps{WindowsWrite{}};
  const auto noTick = [](qint64) {};
  withoutSplitter();
  EXPECT_EQ(WindowsWriterSteps::split(steps, "/a.wim", "/a.swm", 1, noTick), splitterMissing);

  writeFile(directory.filePath("not-a-program"), "just text, no interpreter line\n");
  // Executable but with no format the kernel can start. This separates a splitter that is there
  // and won't run from one that is missing, which has its own message.
  QFile(directory.filePath("not-a-program")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  platform::Locations locations = platform::locations();
  locations.splitter = directory.filePath("not-a-program");
  platform::installLocations(locations);
  EXPECT_EQ(WindowsWriterSteps::split(steps, "/a.wim", "/a.swm", 1, noTick), "Splitting the big Windows file failed.");

  // %.0s uses up an argument and prints nothing, so each line of numbers becomes that many
  // letters: 100 x, 499 y and one z, 600 in all. The last 500 are the y's and the z, so the log
  // line must hold no x.
  withSplitter(R"(printf 'x%.0s' {1..100}; printf 'y%.0s' {1..499}; printf 'z'; exit 1)");
  EXPECT_EQ(WindowsWriterSteps::split(steps, "/a.wim", "/a.swm", 1, noTick), "Splitting the big Windows file failed.");
  EXPECT_FALSE(WindowsWriterSteps::splitFailure(steps, "/a.wim", "/a.swm", 1)->onStick) << "the tool's, not the stick's";
  EXPECT_TRUE(logLines().last().endsWith("] wimlib split 1: " + QString(499, 'y') + 'z')) << logLines().last().toStdString();
}

// The copy and the splitter's output report through one progress state,
// possibly from two threads at once (run under ThreadSanitizer in CI).
TEST(PhaseProgressTest, TwoThreadsReportingAtOnceKeepItConsistent) {
  std::mutex lock;
  QList<JobEvent> sent;
  // The callback may run on either thread, so the list it fills has its own lock.
  PhaseProgress progress(JobPhase::write, 1'000'000, [&](const JobEvent& event) {
    std::lock_guard guard(lock);
    sent.append(event);
  });
  std::thread splitter([&] {
    // A tick is the position within the file in progress, from 0 to 100,000 here, while
    // completeFile() adds 500 bytes for good each time.
    for (int percent = 0; percent <= 100; ++percent) progress.tick(percent * 1000);
  });
  for (int file = 0; file < 1000; ++file) progress.completeFile(500);
  splitter.join();
  std::lock_guard guard(lock);
  ASSERT_FALSE(sent.isEmpty());
  for (const JobEvent& event : sent) {
    EXPECT_EQ(event.phase, JobPhase::write);
    // The most that can be reported: 1000 finished files of 500 bytes, plus the highest tick of
    // 100,000.
    EXPECT_LE(event.done, 500'000 + 100'000);
  }
}

TEST(HashStageTest, DigestsMatchTheDirectOneWhileBlocksAreReused) {
  // Two blocks, as the Windows writer has: each is refilled as soon as the
  // stage hands it back, so a block hashed late would change the digest.
  BlockPool pool(2, 1 << 20);
  HashStage hasher(pool);
  RunningDigest direct(DigestAlgorithm::sha256);
  for (int round = 0; round < 16; ++round) {
    // With two blocks for sixteen rounds, this must get back blocks that the stage has finished
    // with.
    Block* block = pool.take(1);
    std::memset(block->buffer.data(), 'a' + round, 1 << 20);
    // Each round uses one byte less than the round before, so the stage must hash count bytes and
    // not the whole buffer.
    block->count = (1 << 20) - round;
    // The direct digest is taken before the push, because the stage may hand the block on once it
    // has it.
    direct.add(block->buffer.data(), block->count);
    hasher.push(block);
  }
  EXPECT_EQ(hasher.finish(), direct.finish());
}

namespace {

// A boot.wim as Windows ships it: Windows PE, then Setup (the boot image),
// whose metadata names its processor and build.
void makeBootWim(const QString& path, int arch, int build) {
  QTemporaryDir trees;
  makeFile(trees.path(), "pe/Windows/System32/winpeshl.ini", 100);
  makeFile(trees.path(), "setup/setup.exe", 2000);
  const QString wimlib = "/usr/bin/wimlib-imagex";
  // The WIM is built from temporary folders, which are deleted when this function returns; by then
  // their contents are inside the file at path.
  QDir().mkpath(QFileInfo(path).absolutePath());
  ASSERT_EQ(runTool(wimlib, {"capture", trees.filePath("pe"), path, "Microsoft Windows PE (amd64)"}).code, 0);
  // Order matters: capture makes image 1 and append adds image 2, the number that the info call
  // below sets the properties on. --boot marks it as the image to start from.
  ASSERT_EQ(runTool(wimlib, {"append", trees.filePath("setup"), path, "Microsoft Windows Setup (amd64)", "--boot"}).code, 0);
  ASSERT_EQ(runTool(wimlib, {"info", path, "2", "--image-property", "WINDOWS/ARCH=" + QString::number(arch),
                             "--image-property", "WINDOWS/VERSION/MAJOR=10", "--image-property",
                             "WINDOWS/VERSION/BUILD=" + QString::number(build)}).code, 0);
}

}  // namespace

// Setup's answers go into the stick's boot.wim, in the Setup image only;
// the image's other files and its other boot image stay as published, and
// the check reads the answered boot.wim back from the stick.
TEST_F(WindowsWriterTest, SetupsAnswersGoIntoTheSticksBootWim) {
  const QString wimlib = "/usr/bin/wimlib-imagex";
  makeBootWim(image() + "/sources/boot.wim", 9, 22631);
  makeFile(image(), "sources/install.wim", 3 * MiB);
  makeFile(image(), "setup.exe", 4096);
  platform::Locations locations = platform::locations();
  // The real tool is installed as the splitter, because the writer uses the same program to change
  // boot.wim. No file here exceeds the limit, so nothing is split.
  locations.splitter = wimlib;
  platform::installLocations(locations);
  // Read before the run, to show afterwards that the answers went into the stick's copy and not
  // into the image's own file.
  const QByteArray publishedBoot = fileBytes(image() + "/sources/boot.wim");
  const WindowsAnswers answers{.noRequirements = true, .localAccount = QString::fromUtf8("Zoë & Co"), .noPrivacyQuestions = true};

  const WriterRun run = write(stick(64 * MiB + WindowsWriter::sizeMargin), {}, answers);
  ASSERT_EQ(run.final(), JobEvent::finished()) << endText(run.final()).toStdString();
  const QString bootOnStick = volume() + "/sources/boot.wim";
  const ToolOutput inside = runTool(wimlib, {"extract", bootOnStick, "2", "/autounattend.xml", "--to-stdout", "--no-acls"});
  // The setup details must be found by the writer in boot.wim itself: makeBootWim stored processor
  // 9, which is amd64 here, build 22631, and Setup as image 2.
  EXPECT_EQ(inside.data, answerFile(answers, {.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 22631}));
  EXPECT_TRUE(answerFile(answers, {.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 22631}).contains("BypassTPMCheck"));
  // Windows PE's image, the image's boot.wim and install.wim as published; nothing at the stick's root.
  EXPECT_EQ(runTool(wimlib, {"dir", bootOnStick, "1"}).data, runTool(wimlib, {"dir", image() + "/sources/boot.wim", "1"}).data);
  // Extracting a file that isn't in image 1 makes the tool fail, so any exit code but 0 means that
  // Windows PE got no answers.
  EXPECT_NE(runTool(wimlib, {"extract", bootOnStick, "1", "/autounattend.xml", "--to-stdout", "--no-acls"}).code, 0);
  EXPECT_EQ(fileBytes(image() + "/sources/boot.wim"), publishedBoot);
  EXPECT_EQ(fileBytes(volume() + "/sources/install.wim"), fileBytes(image() + "/sources/install.wim"));
  EXPECT_FALSE(QFileInfo::exists(volume() + "/autounattend.xml"));
}

// Answers that can't apply are refused before anything is erased; adding
// them failing on the stick is a failure, never "finished".
TEST_F(WindowsWriterTest, AnswersThatCantApplyOrCantBeAddedFail) {
  const QString wimlib = "/usr/bin/wimlib-imagex";
  const struct {
    const char* what;
    int arch;  // 0: no boot.wim at all
    int build;
    WindowsAnswers answers;
    const char* outcome;
  } cases[] = {
      {"Windows 10", 9, 19045, {.noRequirements = true},
       "These options are for Windows 11; this ISO installs an older Windows. Write it without them."},
      {"32-bit", 0x0, 19045, {.noPrivacyQuestions = true},
       "Setup's questions can't be answered for this ISO's kind of PC. Write it without the options."},
      {"no boot.wim", -1, 0, {.noPrivacyQuestions = true},
       "Quorvel can't read which Windows this ISO installs, so it can't answer Setup's questions. Write it without the options."},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    // A boot.wim left from the row before would spoil the case that needs none.
    QDir(image()).removeRecursively();
    makeFile(image(), "setup.exe", 4096);
    // A negative arch leaves boot.wim out. The value 0 still builds one, whose stored processor is
    // the 32-bit kind.
    if (testCase.arch >= 0) makeBootWim(image() + "/sources/boot.wim", testCase.arch, testCase.build);
    platform::Locations locations = platform::locations();
    locations.splitter = wimlib;
    platform::installLocations(locations);
    tool.clearCalls();
    const WriterRun run = write(stick(64 * MiB + WindowsWriter::sizeMargin), {}, testCase.answers);
    // The whole list of events is compared, so the refusal must come alone, with no progress
    // before it.
    EXPECT_EQ(eventTexts(run.events), QStringList{testCase.outcome});
    EXPECT_FALSE(erased());
  }

  // The splitter refuses to add them to the copy of boot.wim: nothing was erased.
  QDir(image()).removeRecursively();
  makeFile(image(), "setup.exe", 4096);
  makeBootWim(image() + "/sources/boot.wim", 9, 22631);
  // Only update fails; every other call reaches the real tool. Reading the Windows version from
  // boot.wim therefore still works, and the run gets as far as adding the answers.
  withSplitter("if [[ $1 == update ]]; then echo 'no space left' >&2; exit 1; fi\nexec /usr/bin/wimlib-imagex \"$@\"\n");
  const WriterRun run = write(stick(64 * MiB + WindowsWriter::sizeMargin), {}, {.noPrivacyQuestions = true});
  EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::answersFailed);
  EXPECT_FALSE(erased());
  EXPECT_FALSE(tool.calls().contains(QStringList{"eject", "disk7"}));
}
