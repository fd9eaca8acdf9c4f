// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-write, the developer's diagnostic, on a loop device presented as a
// stick by the test-only disk tool.
#include "LoopStick.h"
#include "TestFiles.h"

#include "core/system/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

const QString quorvelWrite = QUORVEL_STAGE_LIBEXEC "/quorvel-write";

QList<QJsonObject> jsonLines(const ToolOutput& output) {
  QList<QJsonObject> lines;
  for (const QByteArray& line : output.data.split('\n')) {
    if (line.startsWith('{')) lines.append(QJsonDocument::fromJson(line).object());
  }
  return lines;
}

// Processes still running (not zombies) whose command line names `text`.
int processesNaming(const QByteArray& text) {
  int count = 0;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile commandLine("/proc/" + pid + "/cmdline");
    QFile stat("/proc/" + pid + "/stat");
    if (!pid.front().isDigit() || !commandLine.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly)) continue;
    if (commandLine.readAll().contains(text) && !stat.readAll().contains(") Z ")) ++count;
  }
  return count;
}

bool mountTableHas(const QByteArray& text) {
  QFile mounts("/proc/self/mountinfo");
  return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(text);
}

}  // namespace

TEST(QuorvelWrite, WritesARawImageAndPrintsEachEvent) {
  QTemporaryDir directory;
  const QString image = randomImage(directory, "debian.iso", 5 * 1024 * 1024 + 100);
  LoopStick stick(64 * 1024 * 1024);
  ASSERT_TRUE(stick.isValid());
  const QString diskTool = QStringLiteral(QUORVEL_TEST_HELPERS "/stick_diskutil");
  // The options take one program each; the loop device goes in a wrapper.
  const QByteArray loop = QFileInfo(stick.device()).fileName().toUtf8();
  RecordingScript wrapper("diskutil", "exec '" + diskTool.toUtf8() + "' " + loop + " \"$@\"\n");
  RecordingScript authopen("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + loop + " \"$@\"\n");
  const QString identifier = stick.disk().id;

  const ToolOutput written =
      runTool(quorvelWrite, {"--disk-tool", wrapper.path(), "--authopen", authopen.path(), image, identifier});
  EXPECT_EQ(written.code, 0) << written.text().toStdString();
  const QList<QJsonObject> events = jsonLines(written);
  ASSERT_GE(events.size(), 3);
  EXPECT_EQ(events.first(), (QJsonObject{{"event", "progress"}, {"phase", "write"}, {"done", 0}, {"total", 5 * 1024 * 1024 + 100}}));
  EXPECT_EQ(events.last(), (QJsonObject{{"event", "finished"}}));
  QFile file(image);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(stick.contents(file.size()) == file.readAll());

  // A stick another program holds: refused in this platform's words.
  {
    const int holder = ::open(QFile::encodeName(stick.device()).constData(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    const ToolOutput busy =
        runTool(quorvelWrite, {"--disk-tool", wrapper.path(), "--authopen", authopen.path(), image, identifier});
    ::close(holder);
    EXPECT_EQ(busy.code, 1);
    ASSERT_FALSE(jsonLines(busy).isEmpty());
    const QString message = jsonLines(busy).last().value("message").toString();
    EXPECT_TRUE(message.startsWith("The system didn't allow writing to the USB stick.")) << message.toStdString();
  }

  // A compressed disk image: decompressed onto the stick; a zip of two images refused.
  {
    const QString packed = QUORVEL_TEST_IMAGES "/disk-gpt.img.xz";
    const ToolOutput xz =
        runTool(quorvelWrite, {"--disk-tool", wrapper.path(), "--authopen", authopen.path(), packed, identifier});
    EXPECT_EQ(xz.code, 0) << xz.text().toStdString();
    EXPECT_TRUE(xz.text().contains("quorvel-write: disk image")) << xz.text().toStdString();
    QFile original(QUORVEL_TEST_IMAGES "/disk-gpt.img");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stick.contents(original.size()) == original.readAll());
    const ToolOutput made = runTool("/bin/sh", {"-c", "cd '" + directory.path() + "' && cp '" + image +
                                                          "' a.img && cp a.img b.img && zip -q two.zip a.img b.img"});
    ASSERT_EQ(made.code, 0);
    const ToolOutput two = runTool(quorvelWrite, {"--disk-tool", wrapper.path(), "--authopen", authopen.path(),
                                                  directory.filePath("two.zip"), identifier});
    EXPECT_EQ(two.code, 1);
    EXPECT_EQ(jsonLines(two), (QList<QJsonObject>{{{"event", "failed"},
                                                   {"message", "This zip file holds more than one image (a.img, b.img). "
                                                               "Unpack it and choose one."}}}));
  }

  const ToolOutput refused = runTool(quorvelWrite, {"--disk-tool", wrapper.path(), image, "disk0"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(jsonLines(refused), (QList<QJsonObject>{{{"event", "failed"}, {"message", "disk0 is not an external disk that may be written."}}}));
  EXPECT_EQ(runTool(quorvelWrite, {image}).code, 2);
}

// Killed outright in each phase of a Windows write, quorvel-write leaves no
// image attached, no image server and no folder; the next write erases the
// stick (unmounting what the killed one left mounted), mounts its volume
// where the first one did, not beside it, and finishes.
TEST(QuorvelWrite, AWindowsWriteKilledInAnyPhaseLeavesNothingInTheNextOnesWay) {
  QTemporaryDir directory;
  const QString tree = directory.filePath("tree");
  QDir().mkpath(tree + "/sources");
  QDir().mkpath(tree + "/efi/boot");
  writeFile(tree + "/setup.exe", "setup");
  writeFile(tree + "/efi/boot/bootx64.efi", "MZ loader");
  ASSERT_TRUE(QFile::rename(randomImage(directory, "install.wim", 16 * 1024 * 1024), tree + "/sources/install.wim"));
  const QString image = directory.filePath("Win11.iso");
  ASSERT_EQ(runTool("/usr/bin/genisoimage", {"-quiet", "-udf", "-o", image, tree}).code, 0);

  LoopStick stick(256 * 1024 * 1024);
  ASSERT_TRUE(stick.isValid());
  const QByteArray loop = QFileInfo(stick.device()).fileName().toUtf8();
  RecordingScript wrapper("diskutil", "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " + loop + " \"$@\"\n");
  RecordingScript authopen("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + loop + " \"$@\"\n");
  const QString temporary = directory.filePath("tmp");
  QDir().mkpath(temporary);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", temporary);
  const QStringList arguments{"--disk-tool", wrapper.path(), "--authopen", authopen.path(), image, stick.disk().id};

  for (const char* phase : {"erase", "write", "verify"}) {
    SCOPED_TRACE(phase);
    QProcess write;
    write.setProcessEnvironment(environment);
    write.start(quorvelWrite, arguments);
    ASSERT_TRUE(write.waitForStarted());
    QByteArray output;
    const QByteArray mark = QByteArray("\"phase\":\"") + phase + '"';
    while (!output.contains(mark) && write.waitForReadyRead(30'000)) output += write.readAllStandardOutput();
    ASSERT_TRUE(output.contains(mark)) << output.toStdString();
    write.kill();
    ASSERT_TRUE(write.waitForFinished(5'000));
    // An erase under way runs on to its end (its wrapper, then the tool):
    // the next write waits for it, as a user would for the stick's light.
    // The image's server ends with its program.
    const QByteArray diskTool = "stick_diskutil" + QByteArray(1, '\0') + loop;
    const auto busy = [&] {
      return processesNaming(diskTool) > 0 || processesNaming(wrapper.path().toUtf8()) > 0 ||
             processesNaming(temporary.toUtf8()) > 0;
    };
    // Quiet for a second: a child between fork and exec names nothing yet.
    int quiet = 0;
    for (int wait = 0; wait < 600 && quiet < 10; ++wait) {
      quiet = busy() ? 0 : quiet + 1;
      QThread::msleep(100);
    }
    ASSERT_EQ(quiet, 10) << "the killed write's erase still runs";
    EXPECT_EQ(processesNaming(temporary.toUtf8()), 0);
    EXPECT_FALSE(mountTableHas(temporary.toUtf8()));
    EXPECT_TRUE(QDir(temporary).isEmpty()) << QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(' ').toStdString();

    QProcess next;
    next.setProcessEnvironment(environment);
    next.start(quorvelWrite, arguments);
    ASSERT_TRUE(next.waitForFinished(120'000));
    const QByteArray written = next.readAllStandardOutput();
    EXPECT_EQ(next.exitCode(), 0) << written.toStdString() << next.readAllStandardError().toStdString();
    EXPECT_TRUE(written.endsWith("{\"event\":\"finished\"}\n")) << written.toStdString();
    EXPECT_FALSE(mountTableHas(stick.partition().toUtf8()));
    // What else mounts or serves a FAT volume, should one be beside it.
    EXPECT_FALSE(QFileInfo::exists("/media/WININSTALL 1"))
        << written.toStdString()
        << runTool("/bin/sh", {"-c", "grep media /proc/self/mountinfo; ps -ef | grep [f]usefat"}).text().toStdString();
    EXPECT_EQ(processesNaming(temporary.toUtf8()), 0);
  }
}
