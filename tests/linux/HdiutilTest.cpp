// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ImageInfo.h"
#include "core/checksums/RunningDigest.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include "HandMadeIso.h"
#include "RecordingScript.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <thread>

using namespace quorvel;

namespace {

const QString hdiutil = QUORVEL_STAGE_LIBEXEC "/hdiutil";

ToolOutput attach(const QString& mountPoint, const QString& image) {
  return runTool(hdiutil, {"attach", "-readonly", "-nobrowse", "-noverify", "-noautoopen", "-mountpoint", mountPoint, image});
}
ToolOutput detach(const QString& mountPoint) { return runTool(hdiutil, {"detach", "-force", mountPoint}); }

bool isMounted(const QString& mountPoint) {
  QFile mounts("/proc/self/mountinfo");
  return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(" " + mountPoint.toUtf8() + " ");
}

// Live (not zombie) hdiutil servers.
int liveServers() {
  int count = 0;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile stat("/proc/" + pid + "/stat");
    if (!pid.front().isDigit() || !stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    if (line.contains("(hdiutil)") && !line.contains(") Z ")) ++count;
  }
  return count;
}

// The live servers once they have had up to five seconds to end.
int serversLeft() {
  for (int wait = 0; wait < 50 && liveServers() > 0; ++wait) QThread::msleep(100);
  return liveServers();
}

QByteArray digestOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  RunningDigest digest(DigestAlgorithm::sha256);
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (qint64 got; (got = file.read(buffer.data(), buffer.size())) > 0;) digest.add(buffer.constData(), got);
  return digest.finish();
}

// Relative path → SHA-256 (folders map to an empty digest).
QMap<QString, QByteArray> treeOf(const QString& root) {
  QMap<QString, QByteArray> tree;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    tree.insert(QDir(root).relativeFilePath(path), it.fileInfo().isDir() ? QByteArray() : digestOf(path));
  }
  return tree;
}

class HdiutilTest : public ::testing::Test {
protected:
  void SetUp() override {
    source = work.filePath("source");
    QDir().mkpath(source + "/Sources/Deep/Deeper");
    QDir().mkpath(source + "/efi/boot");
    QDir().mkpath(source + "/Empty Folder");
    QRandomGenerator generator(7);
    const auto put = [&](const QString& path, qint64 size) {
      QByteArray bytes(size, Qt::Uninitialized);
      for (qint64 index = 0; index < size; ++index) bytes[index] = char(generator.generate());
      fakes::writeFile(source + "/" + path, bytes);
    };
    put("Sources/install.wim", 3 * 1024 * 1024 + 17);
    put("Sources/Deep/Deeper/A Long File Name With Spaces.txt", 5000);
    put("efi/boot/bootx64.efi", 70'000);
    put("README.md", 12);
    put("empty.txt", 0);
    for (int index = 0; index < 300; ++index) put(QString("Sources/Deep/many-%1.dat").arg(index), index);
  }

  QString image(const QString& name, const QString& program, const QStringList& options) {
    const QString path = work.filePath(name);
    const ToolOutput made = runTool(program, options + QStringList{"-quiet", "-o", path, source});
    EXPECT_EQ(made.code, 0) << made.text().toStdString();
    return path;
  }

  QString mountPoint(const QString& name) {
    const QString path = work.filePath(name);
    QDir().mkpath(path);
    return path;
  }

  QTemporaryDir work;
  QString source;
};

}  // namespace

TEST_F(HdiutilTest, ServesEveryKindOfImageAsItsSourceTree) {
  const QMap<QString, QByteArray> expected = treeOf(source);
  const struct {
    const char* name;
    QString program;
    QStringList options;
  } kinds[] = {
      {"udf.iso", "/usr/bin/genisoimage", {"-udf", "-allow-lowercase", "-relaxed-filenames"}},
      {"udf-joliet-rr.iso", "/usr/bin/genisoimage", {"-udf", "-J", "-R", "-joliet-long"}},
      {"rock-ridge.iso", "/usr/bin/xorriso", {"-as", "mkisofs", "-R"}},
      {"joliet.iso", "/usr/bin/genisoimage", {"-J", "-joliet-long"}},
  };
  for (const auto& kind : kinds) {
    const QString path = image(kind.name, kind.program, kind.options);
    const QString point = mountPoint(QString(kind.name) + ".mount");
    const ToolOutput attached = attach(point, path);
    ASSERT_EQ(attached.code, 0) << kind.name << attached.text().toStdString();
    EXPECT_TRUE(isMounted(point));
    EXPECT_EQ(treeOf(point), expected) << kind.name;
    QFile served(point + "/README.md");
    EXPECT_FALSE(served.open(QIODevice::ReadWrite)) << "writable: " << kind.name;
    EXPECT_EQ(detach(point).code, 0);
    EXPECT_FALSE(isMounted(point));
  }
  // Plain ISO 9660 names: lower case, without version suffixes.
  const QString plain = image("plain.iso", "/usr/bin/genisoimage", {});
  const QString point = mountPoint("plain.mount");
  ASSERT_EQ(attach(point, plain).code, 0);
  EXPECT_TRUE(QFile::exists(point + "/readme.md"));
  EXPECT_EQ(digestOf(point + "/efi/boot/bootx64.efi"), expected.value("efi/boot/bootx64.efi"));
  EXPECT_EQ(detach(point).code, 0);
  EXPECT_EQ(serversLeft(), 0);
}

TEST_F(HdiutilTest, TwoAttachesAtOnceAndCleanFailures) {
  const QString first = image("a.iso", "/usr/bin/genisoimage", {"-udf", "-R"});
  const QString second = image("b.iso", "/usr/bin/xorriso", {"-as", "mkisofs", "-J", "-R"});
  const QString pointA = mountPoint("a"), pointB = mountPoint("b");
  ToolOutput attachedA, attachedB;
  std::thread other([&] { attachedB = attach(pointB, second); });
  attachedA = attach(pointA, first);
  other.join();
  ASSERT_EQ(attachedA.code, 0);
  ASSERT_EQ(attachedB.code, 0);
  EXPECT_EQ(treeOf(pointA), treeOf(pointB));
  EXPECT_EQ(liveServers(), 2);

  // Attaching over a live mount or into a folder with files in it is refused.
  EXPECT_NE(attach(pointA, second).code, 0);
  EXPECT_NE(attach(source, first).code, 0);

  EXPECT_EQ(detach(pointA).code, 0);
  EXPECT_EQ(detach(pointB).code, 0);
  EXPECT_EQ(serversLeft(), 0);
  EXPECT_NE(detach(pointA).code, 0);  // nothing attached there any more
  EXPECT_NE(detach(work.filePath("nowhere")).code, 0);

  // Not an image, a missing image, a missing folder: non-zero, a message, no mount.
  fakes::writeFile(work.filePath("text.iso"), QByteArray(100'000, 'x'));
  for (const auto& [point, file] : {std::pair{pointA, work.filePath("text.iso")},
                                    std::pair{pointA, work.filePath("missing.iso")},
                                    std::pair{work.filePath("no/such/folder"), first}}) {
    const ToolOutput failed = attach(point, file);
    EXPECT_NE(failed.code, 0) << file.toStdString();
    EXPECT_TRUE(failed.text().startsWith("hdiutil: attach failed")) << failed.text().toStdString();
    EXPECT_FALSE(isMounted(point));
  }
  EXPECT_TRUE(QDir(pointA).isEmpty());
  const ToolOutput usage = runTool(hdiutil, {"attach", first});
  EXPECT_NE(usage.code, 0);
}

TEST_F(HdiutilTest, TheCoreTellsWindowsImagesThroughTheRealTool) {
  auto locations = platform::productionLocations();
  locations.diskImageTool = hdiutil;
  locations.temporaryDirectory = work.filePath("tmp");
  QDir().mkpath(locations.temporaryDirectory);
  platform::installLocations(locations);
  const auto windows = ImageInfo::inspect(QUrl::fromLocalFile(image("win.iso", "/usr/bin/genisoimage", {"-udf"})));
  ASSERT_TRUE(windows);
  // The marker is looked up as sources/install.wim; the image spells it
  // Sources/install.wim. Like a Mac's, the mount matches names without regard to case.
  EXPECT_EQ(windows->kind, ImageKind::windows);
  platform::installLocations(platform::productionLocations());
  EXPECT_TRUE(QDir(locations.temporaryDirectory).isEmpty());
}

TEST_F(HdiutilTest, FilesOverFourGigabytesStream) {
  // A sparse source file of 4 GiB + 1 MiB with marks around the 4 GiB line.
  const qint64 size = (4ll << 30) + (1 << 20);
  QFile big(source + "/big.bin");
  ASSERT_TRUE(big.open(QIODevice::ReadWrite));
  ASSERT_TRUE(big.resize(size));
  const QList<qint64> marks{0, (4ll << 30) - 3, size - 5};
  for (const qint64 mark : marks) {
    big.seek(mark);
    big.write("MARK!");
  }
  big.close();
  const QString path = image("big.iso", "/usr/bin/xorriso", {"-as", "mkisofs", "-iso-level", "3", "-R"});
  QFile::remove(source + "/big.bin");
  const QString point = mountPoint("big");
  ASSERT_EQ(attach(point, path).code, 0);
  QFile served(point + "/big.bin");
  ASSERT_TRUE(served.open(QIODevice::ReadOnly));
  EXPECT_EQ(served.size(), size);
  for (const qint64 mark : marks) {
    ASSERT_TRUE(served.seek(mark));
    EXPECT_EQ(served.read(5), QByteArray("MARK!")) << mark;
  }
  served.close();
  EXPECT_EQ(detach(point).code, 0);
  QFile::remove(path);
}

// Runs the tool, but never longer than `seconds`: a hang fails the test.
ToolOutput boundedRun(const QStringList& arguments, int seconds) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(hdiutil, arguments);
  if (!process.waitForFinished(seconds * 1000)) {
    process.kill();
    process.waitForFinished();
    return ToolOutput{-2, "timed out"};
  }
  return ToolOutput{process.exitCode(), process.readAll()};
}

TEST_F(HdiutilTest, AFolderThatContainsItselfEndsQuickly) {
  // 80 KB, its root holding two folders whose records point back at the root.
  using namespace fakes::HandMadeIso;
  QByteArray bytes;
  place(bytes, 16 * block, volumeDescriptor(20, block));
  place(bytes, 17 * block, volumeDescriptor(0, 0, 255));
  place(bytes, 20 * block, selfAndParent(20, block) + record("A", 20, block, true) + record("B", 20, block, true) +
                               record("FILE.TXT;1", 30, 5, false));
  place(bytes, 30 * block, "hello");
  const QString path = work.filePath("cyclic.iso");
  writeImage(path, bytes, 80 * 1024);
  const QString point = mountPoint("cyclic");
  const ToolOutput attached = boundedRun({"attach", "-readonly", "-nobrowse", "-noverify", "-noautoopen", "-mountpoint", point, path}, 20);
  ASSERT_NE(attached.code, -2) << "the attach hung";
  if (attached.code == 0) {
    EXPECT_TRUE(QFile::exists(point + "/file.txt"));
    EXPECT_EQ(boundedRun({"detach", "-force", point}, 20).code, 0);
  }
  EXPECT_FALSE(isMounted(point));
  for (int wait = 0; wait < 50 && liveServers() > 0; ++wait) QThread::msleep(100);
  EXPECT_EQ(liveServers(), 0);
}

TEST_F(HdiutilTest, FoldersWithBlanksTabsLineBreaksAndBackslashesDetach) {
  const QString path = image("plain.iso", "/usr/bin/genisoimage", {"-R", "-J"});
  const QString point = mountPoint("a b\tc\nd\\e");
  ASSERT_EQ(attach(point, path).code, 0);
  EXPECT_TRUE(QFile::exists(point + "/README.md"));
  const ToolOutput detached = detach(point);
  EXPECT_EQ(detached.code, 0) << detached.text().toStdString();
  EXPECT_FALSE(isMounted(QString(point).replace(" ", "\\040").replace("\t", "\\011").replace("\n", "\\012").replace("\\", "\\134")));
  for (int wait = 0; wait < 50 && liveServers() > 0; ++wait) QThread::msleep(100);
  EXPECT_EQ(liveServers(), 0);
}

TEST_F(HdiutilTest, AnImageCutShortReadsAsAnErrorNotAsZeros) {
  const QString path = image("cut.iso", "/usr/bin/genisoimage", {"-udf"});
  QFile::resize(path, QFileInfo(path).size() - 2 * 1024 * 1024);  // a download that stopped early
  const QString point = mountPoint("cut");
  ASSERT_EQ(attach(point, path).code, 0);
  QFile file(point + "/Sources/install.wim");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
  QByteArray all;
  for (QByteArray chunk; !(chunk = file.read(1 << 20)).isEmpty();) all += chunk;
  EXPECT_LT(all.size(), 3 * 1024 * 1024 + 17);
  EXPECT_NE(file.error(), QFile::NoError) << "the cut is an error";
  file.close();
  EXPECT_EQ(detach(point).code, 0);
}

// A file entry that claims more than its allocation maps (twice its bytes,
// or more than any image holds) keeps its claimed size and fails to open;
// the files beside it are served as they are.
TEST_F(HdiutilTest, AFileClaimingMoreThanItsAllocationFailsToOpen) {
  for (const qint64 claimed : {qint64{2} * (3 * 1024 * 1024 + 17), qint64{16} << 40}) {
    SCOPED_TRACE(claimed);
    const QString path = image(QString("damaged-%1.iso").arg(claimed), "/usr/bin/genisoimage", {"-udf"});
    ASSERT_TRUE(fakes::HandMadeIso::setUdfFileLength(path, 3 * 1024 * 1024 + 17, claimed));
    const QString point = mountPoint(QString("damaged-%1").arg(claimed));
    ASSERT_EQ(attach(point, path).code, 0);
    EXPECT_EQ(QFileInfo(point + "/Sources/install.wim").size(), claimed);
    QFile damaged(point + "/Sources/install.wim");
    EXPECT_FALSE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(digestOf(point + "/efi/boot/bootx64.efi"), digestOf(source + "/efi/boot/bootx64.efi"));
    EXPECT_EQ(detach(point).code, 0);
  }
}

// Found by fuzzing: an image on which libcdio's Rock Ridge probe crashed,
// one whose folder record claims more bytes than the image has (libcdio
// allocated them: half a gigabyte for 70 KB), one of thousands of folders
// nested deep, and one whose last record's name runs past its sector (libcdio
// copied the name from beyond its buffer).
TEST_F(HdiutilTest, ImagesFoundByFuzzingAreServedOrRefusedCleanly) {
  for (const char* name : {"rock-ridge-probe-crash.iso", "folder-larger-than-image.iso", "deep-folders.iso",
                           "record-past-its-sector.iso"}) {
    SCOPED_TRACE(name);
    const QString point = mountPoint(name);
    const ToolOutput attached = boundedRun({"attach", "-readonly", "-nobrowse", "-noverify", "-noautoopen",
                                            "-mountpoint", point, QUORVEL_FIXTURES_DIR "/hdiutil/" + QString(name)},
                                           20);
    EXPECT_TRUE(attached.code == 0 || attached.code == 1) << attached.code;
    // A record over its sector's end is damage: the image isn't served.
    if (QString(name) == "record-past-its-sector.iso") {
      EXPECT_EQ(attached.code, 1);
    }
    if (attached.code == 0) {
      EXPECT_EQ(detach(point).code, 0);
    }
    EXPECT_FALSE(isMounted(point));
  }
}

#ifdef QUORVEL_APP
// The application quit (a logout's SIGTERM) at any moment of the inspection
// of an image it was opened with: no mount, no server, no folder stays.
TEST_F(HdiutilTest, QuittingMidInspectionLeavesNothingAttached) {
  const QString path = image("windows.iso", "/usr/bin/genisoimage", {"-udf"});
  QTemporaryDir temporary(work.filePath("tmp with blank-XXXXXX"));
  for (const int delay : {50, 150, 300, 600, 1200}) {
    SCOPED_TRACE(delay);
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TMPDIR", temporary.path());
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QUORVEL_APP, {path});
    ASSERT_TRUE(app.waitForStarted());
    QThread::msleep(delay);
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(15'000)) << "the way out hung";
    // Under load the signal may come while the loader still maps the
    // libraries, before main catches it: killed before anything started.
    const bool killedBeforeMain = app.exitStatus() == QProcess::CrashExit && app.exitCode() == SIGTERM;
    EXPECT_TRUE(app.exitStatus() == QProcess::NormalExit || killedBeforeMain) << "signal " << app.exitCode();
    QFile mounts("/proc/self/mountinfo");
    ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
    EXPECT_FALSE(mounts.readAll().contains("quorvel-hdiutil"));
    for (int wait = 0; wait < 50 && liveServers() > 0; ++wait) QThread::msleep(100);
    EXPECT_EQ(liveServers(), 0);
    EXPECT_TRUE(QDir(temporary.path()).entryList({"quorvel-*"}, QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  }
}

// Killed outright while an image is attached, the program takes the mount
// and its server along. What a killed run can still leave (its folder, when
// killed between the detach and the folder's removal; a mount whose server
// was killed too) goes at the next start, however new: an owner locks its
// folder before naming it. Only a folder still being made, not yet named,
// must be old to go.
TEST_F(HdiutilTest, AKilledProgramLeavesNothingOnceStartedAgain) {
  const QString path = image("windows.iso", "/usr/bin/genisoimage", {"-udf"});
  QTemporaryDir temporary(work.filePath("tmp-XXXXXX"));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("TMPDIR", temporary.path());
  const auto mounted = [&temporary] {
    QFile mounts("/proc/self/mountinfo");
    return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(" " + temporary.path().toUtf8() + "/quorvel-");
  };
  {
    // The inspection holds the image for some milliseconds: a poll can miss
    // it, and then the program is started again.
    QProcess app;
    app.setProcessEnvironment(environment);
    for (int attempt = 0; attempt < 5 && !mounted(); ++attempt) {
      if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(5'000);
      }
      app.start(QUORVEL_APP, {path});
      ASSERT_TRUE(app.waitForStarted());
      for (int wait = 0; wait < 1000 && !mounted(); ++wait) QThread::usleep(2000);
    }
    ASSERT_TRUE(mounted()) << "the inspection attached the image";
    app.kill();
    ASSERT_TRUE(app.waitForFinished(5'000));
    for (int wait = 0; wait < 50 && (liveServers() > 0 || mounted()); ++wait) QThread::msleep(100);
    EXPECT_EQ(liveServers(), 0);
    EXPECT_FALSE(mounted());
  }

  // Left by hand: an old empty folder, a new one, folders being made (one
  // new, one old), and a mount whose server and owner were both killed.
  const auto aged = [](const QString& folder) { runTool("/usr/bin/touch", {"-d", "2 minutes ago", folder}); };
  QDir().mkpath(temporary.filePath("quorvel-iso-OLD"));
  aged(temporary.filePath("quorvel-iso-OLD"));
  QDir().mkpath(temporary.filePath("quorvel-win-NEW"));
  QDir().mkpath(temporary.filePath(".quorvel-making-quorvel-win-NEW"));
  QDir().mkpath(temporary.filePath(".quorvel-making-quorvel-iso-OLD"));
  aged(temporary.filePath(".quorvel-making-quorvel-iso-OLD"));
  const QString dead = temporary.filePath("quorvel-win-DEAD");
  QDir().mkpath(dead);
  aged(dead);
  {
    QProcess owner;
    owner.start("/bin/sh", {"-c", "\"$0\" attach -readonly -nobrowse -noverify -noautoopen -mountpoint \"$1\" \"$2\" && "
                                  "exec sleep 60", hdiutil, dead, path});
    ASSERT_TRUE(owner.waitForStarted());
    for (int wait = 0; wait < 100 && !isMounted(dead); ++wait) QThread::msleep(100);
    ASSERT_TRUE(isMounted(dead));
    runTool("/usr/bin/pkill", {"-KILL", "-f", "--", "-mountpoint " + dead});  // this attach's server only
    owner.kill();
    ASSERT_TRUE(owner.waitForFinished(5'000));
  }
  ASSERT_TRUE(isMounted(dead)) << "a dead mount stays until swept";

  QProcess app;
  app.setProcessEnvironment(environment);
  app.start(QUORVEL_APP, {});
  ASSERT_TRUE(app.waitForStarted());
  // (A dead mount answers no stat: it looks absent while mounted.)
  const QStringList leftovers{"quorvel-iso-OLD", "quorvel-win-NEW", ".quorvel-making-quorvel-iso-OLD"};
  const auto anyLeft = [&] {
    return std::any_of(leftovers.begin(), leftovers.end(), [&](const QString& name) { return QFileInfo::exists(temporary.filePath(name)); });
  };
  for (int wait = 0; wait < 100 && (isMounted(dead) || anyLeft()); ++wait) QThread::msleep(100);
  app.terminate();
  ASSERT_TRUE(app.waitForFinished(15'000));
  EXPECT_FALSE(isMounted(dead));
  EXPECT_EQ(QDir(temporary.path()).entryList({"*quorvel-*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
            QStringList{".quorvel-making-quorvel-win-NEW"});
}
#endif

// The server serves only as long as the program that attached: killed, it
// takes the mount and the folder with it.
TEST_F(HdiutilTest, TheServerEndsWithTheProgramThatAttached) {
  const QString path = image("plain.iso", "/usr/bin/genisoimage", {"-udf"});
  const QString point = mountPoint("owned");
  QProcess owner;
  owner.start("/bin/sh", {"-c", "\"$0\" attach -readonly -nobrowse -noverify -noautoopen -mountpoint \"$1\" \"$2\" && "
                                "touch \"$1.ready\" && exec sleep 60", hdiutil, point, path});
  ASSERT_TRUE(owner.waitForStarted());
  for (int wait = 0; wait < 100 && !QFile::exists(point + ".ready"); ++wait) QThread::msleep(100);
  ASSERT_TRUE(isMounted(point));
  owner.kill();
  ASSERT_TRUE(owner.waitForFinished(5'000));
  for (int wait = 0; wait < 50 && (liveServers() > 0 || QFileInfo::exists(point)); ++wait) QThread::msleep(100);
  EXPECT_FALSE(isMounted(point));
  EXPECT_FALSE(QFileInfo::exists(point));
  EXPECT_EQ(liveServers(), 0);
}
