// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-cli as a user runs it: on a terminal of its own (a pty), in a
// pipe, in a script; on loop devices the test-only disk tool presents as
// sticks, a FUSE fault stick among them.
#include "CommandLineTools.h"
#include "FaultStick.h"
#include "LiveImages.h"
#include "LoopStick.h"
#include "PtyProcess.h"
#include "TestFiles.h"

#include "core/system/ToolRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QCryptographicHash>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {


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

TEST(CommandLine, WritesWithYesInAScriptAndPrintsEachEventAsJson) {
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

  const ToolOutput written = runTool(cli, withTools(wrapper, authopen, {"write", "--yes", "--json", image, identifier}));
  EXPECT_EQ(written.code, 0) << written.text().toStdString();
  const QList<QJsonObject> events = jsonLines(written);
  ASSERT_GE(events.size(), 4);
  // What the confirmation says of the image (random bytes: no boot record), then the job's events.
  EXPECT_EQ(events.first(), (QJsonObject{{"event", "warning"},
                                         {"message", "Note: this ISO has no USB boot record, so the stick may not start a computer."}}));
  EXPECT_EQ(events[1], (QJsonObject{{"disk", identifier}, {"event", "progress"}, {"phase", "write"}, {"done", 0},
                                    {"total", 5 * 1024 * 1024 + 100}}));
  EXPECT_EQ(events.last(), (QJsonObject{{"disk", identifier}, {"event", "finished"}, {"outcome", "done"},
                                        {"message", QString::fromUtf8("Done! The USB stick was written and checked. It has been "
                                                                      "ejected — you can unplug it.")}}));
  QFile file(image);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(stick.contents(file.size()) == file.readAll());

  // A stick another program holds: refused in this platform's words.
  {
    const int holder = ::open(QFile::encodeName(stick.device()).constData(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    const ToolOutput busy = runTool(cli, withTools(wrapper, authopen, {"write", "--yes", "--json", image, identifier}));
    ::close(holder);
    EXPECT_EQ(busy.code, 1);
    ASSERT_FALSE(jsonLines(busy).isEmpty());
    const QString message = jsonLines(busy).last().value("message").toString();
    EXPECT_TRUE(message.startsWith("The system didn't allow writing to the USB stick.")) << message.toStdString();
  }

  // A compressed disk image: decompressed onto the stick; a zip of two images refused.
  {
    const QString packed = QUORVEL_TEST_IMAGES "/disk-gpt.img.xz";
    const ToolOutput xz = runTool(cli, withTools(wrapper, authopen, {"write", "--yes", "--quiet", packed, stick.device()}));
    EXPECT_EQ(xz.code, 0) << xz.text().toStdString();
    EXPECT_EQ(xz.text(), "");
    QFile original(QUORVEL_TEST_IMAGES "/disk-gpt.img");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stick.contents(original.size()) == original.readAll());
    const ToolOutput made = runTool("/bin/sh", {"-c", "cd '" + directory.path() + "' && cp '" + image +
                                                          "' a.img && cp a.img b.img && zip -q two.zip a.img b.img"});
    ASSERT_EQ(made.code, 0);
    const ToolOutput two =
        runTool(cli, withTools(wrapper, authopen, {"write", "--yes", "--json", directory.filePath("two.zip"), identifier}));
    EXPECT_EQ(two.code, 1);
    EXPECT_EQ(jsonLines(two), (QList<QJsonObject>{{{"event", "error"},
                                                   {"message", "This zip file holds more than one image (a.img, b.img). "
                                                               "Unpack it and choose one."}}}));
  }

  // The disk rules, before anything is asked; a script without --yes; a wrong command line.
  const ToolOutput refused = runTool(cli, withTools(wrapper, authopen, {"write", "--yes", "--json", image, "disk0"}));
  EXPECT_EQ(refused.code, 3);
  EXPECT_EQ(jsonLines(refused), (QList<QJsonObject>{{{"event", "error"},
                                                     {"message", QString::fromUtf8("disk0 is not an external disk Quorvel may "
                                                                                   "erase. See “quorvel-cli list”.")}}}));
  const ToolOutput unasked = runTool(cli, withTools(wrapper, authopen, {"write", image, identifier}));
  EXPECT_EQ(unasked.code, 4);
  EXPECT_TRUE(unasked.text().contains(QString::fromUtf8("Erasing needs a “yes”: run this on a terminal, or add --yes.")));
  EXPECT_EQ(runTool(cli, {"write", image}).code, 2);
  EXPECT_EQ(runTool(cli, {"write", "--frobnicate", image, identifier}).code, 2);
}

// A live image that keeps files, from a terminal: refused before anything
// is asked where it can't work, written and checked where it can.
TEST(CommandLine, WritesALiveStickThatKeepsFiles) {
  QTemporaryDir directory;
  LiveImages::liveBootTree(directory.filePath("tree"));
  const QString live = LiveImages::isoOf(directory.filePath("tree"), "d-live 12.8.0 gn amd64", directory.filePath("live.iso"));
  ASSERT_FALSE(live.isEmpty());
  const QString plain = randomImage(directory, "plain.iso", 1024 * 1024);
  const qint64 MiB = 1024 * 1024;
  const ToolOutput inspected = runTool(cli, {"inspect", "--json", live});
  ASSERT_FALSE(jsonLines(inspected).isEmpty()) << inspected.text().toStdString();
  EXPECT_EQ(jsonLines(inspected).first().value("live").toString(), "liveBoot");
  for (const qint64 size : {512 * MiB, 1280 * MiB}) {
    SCOPED_TRACE(size);
    LoopStick stick(size);
    ASSERT_TRUE(stick.isValid());
    const QByteArray loop = QFileInfo(stick.device()).fileName().toUtf8();
    RecordingScript wrapper("diskutil", "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " + loop + " \"$@\"\n");
    RecordingScript authopen("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + loop + " \"$@\"\n");
    const auto write = [&](const QString& image) {
      return runTool(cli, withTools(wrapper, authopen, {"write", "--yes", "--quiet", "--persistence", "200M", image, stick.disk().id}));
    };
    if (size < 1024 * MiB) {
      const ToolOutput small = write(live);
      EXPECT_EQ(small.code, 3);
      EXPECT_TRUE(small.text().contains("This USB stick is too small to keep files between starts")) << small.text().toStdString();
      const ToolOutput notLive = write(plain);
      EXPECT_EQ(notLive.code, 3);
      EXPECT_TRUE(notLive.text().contains("doesn't start an Ubuntu-family or Debian live system")) << notLive.text().toStdString();
      for (const QStringList& call : wrapper.calls()) EXPECT_NE(call.value(0), "partitionDisk") << "nothing erased";
      continue;
    }
    const ToolOutput written = write(live);
    EXPECT_EQ(written.code, 0) << written.text().toStdString();
    const ToolOutput table = runTool("/usr/sbin/sfdisk", {"--json", stick.device()});
    const QJsonArray partitions = QJsonDocument::fromJson(table.data).object()["partitiontable"].toObject()["partitions"].toArray();
    ASSERT_EQ(partitions.size(), 2);
    EXPECT_EQ(partitions[1].toObject()["size"].toInteger() * 512, 200 * MiB);
  }
}

// Killed outright in each phase of a Windows write, quorvel-cli leaves no
// image attached, no image server and no folder; the next write erases the
// stick (unmounting what the killed one left mounted), mounts its volume
// where the first one did, not beside it, and finishes.
TEST(CommandLine, AWindowsWriteKilledInAnyPhaseLeavesNothingInTheNextOnesWay) {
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
  const QStringList arguments = withTools(wrapper, authopen, {"write", "--yes", "--json", image, stick.disk().id});

  for (const char* phase : {"erase", "write", "verify"}) {
    SCOPED_TRACE(phase);
    QProcess write;
    write.setProcessEnvironment(environment);
    write.start(cli, arguments);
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
    next.start(cli, arguments);
    ASSERT_TRUE(next.waitForFinished(120'000));
    const QByteArray written = next.readAllStandardOutput();
    EXPECT_EQ(next.exitCode(), 0) << written.toStdString() << next.readAllStandardError().toStdString();
    EXPECT_TRUE(written.contains("\"event\":\"finished\"")) << written.toStdString();
    EXPECT_FALSE(mountTableHas(stick.partition().toUtf8()));
    // What else mounts or serves a FAT volume, should one be beside it.
    EXPECT_FALSE(QFileInfo::exists("/media/WININSTALL 1"))
        << written.toStdString()
        << runTool("/bin/sh", {"-c", "grep media /proc/self/mountinfo; ps -ef | grep [f]usefat"}).text().toStdString();
    EXPECT_EQ(processesNaming(temporary.toUtf8()), 0);
  }
}

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The test-only disk tool and authopen presenting `loops` as sticks.

}  // namespace

// On a terminal: the stick listed; the question names it, its size and
// what is on it, and only "yes" goes on; the progress is one line redrawn.
TEST(CommandLine, AsksOnTheTerminalAndOnlyYesErases) {
  QTemporaryDir directory;
  const QString image = randomImage(directory, "debian.iso", 8 * MiB + 100);
  LoopDevice loop(64 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});

  const auto list = PtyProcess::start(cli, tools.with({"list"}));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->wait(), 0);
  EXPECT_TRUE(list->output().contains(("disk" + loop.sequence() + "  " + loop.device()).toUtf8())) << list->output().toStdString();
  EXPECT_TRUE(list->output().contains("Test Stick")) << list->output().toStdString();

  for (const char* answer : {"no", "yes"}) {
    SCOPED_TRACE(answer);
    const auto write = PtyProcess::start(cli, tools.with({"write", image, loop.device()}));
    ASSERT_TRUE(write);
    ASSERT_TRUE(write->waitFor("Type \xE2\x80\x9Cyes\xE2\x80\x9D to go on: ")) << write->output().toStdString();
    EXPECT_TRUE(write->output().contains("Erase \xE2\x80\x9CTest Stick\xE2\x80\x9D (67.1 MB)?")) << write->output().toStdString();
    EXPECT_TRUE(write->output().contains("replaced with debian.iso")) << write->output().toStdString();
    EXPECT_TRUE(write->output().contains(("disk" + loop.sequence() + "  " + loop.device()).toUtf8())) << write->output().toStdString();
    write->type(QByteArray(answer) + "\n");
    if (QByteArray(answer) == "no") {
      EXPECT_EQ(write->wait(), 4);
      EXPECT_TRUE(write->output().contains("Nothing was erased."));
      EXPECT_EQ(loop.contents(MiB), QByteArray(MiB, '\0'));
      continue;
    }
    EXPECT_EQ(write->wait(), 0) << write->output().toStdString();
    EXPECT_TRUE(write->output().contains("\r\x1b[Kdisk" + loop.sequence().toUtf8() + "  [")) << write->output().toStdString();
    EXPECT_TRUE(write->output().contains("Done! The USB stick was written and checked."));
    EXPECT_TRUE(loop.contents(8 * MiB + 100) == fileBytes(image));
  }
}

// With its output going to a pipe, the command still asks on the terminal
// the user types at (the error stream), in words and in JSON alike.
TEST(CommandLine, AsksOnTheTerminalWhileTheOutputGoesToAPipe) {
  QTemporaryDir directory;
  const QString image = randomImage(directory, "debian.iso", 8 * MiB + 100);
  LoopDevice loop(64 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  const QString piped = directory.filePath("piped");
  for (const QStringList& mode : {QStringList{}, QStringList{"--json"}}) {
    SCOPED_TRACE(mode.join(' ').toStdString());
    const auto write = PtyProcess::start("/bin/bash", QStringList{"-c", "set -o pipefail; \"$@\" | cat > '" + piped + "'", "bash", cli} +
                                                          tools.with(QStringList{"write"} + mode + QStringList{image, loop.device()}));
    ASSERT_TRUE(write);
    ASSERT_TRUE(write->waitFor("Type \xE2\x80\x9Cyes\xE2\x80\x9D to go on: ")) << write->output().toStdString();
    write->type("no\n");
    EXPECT_EQ(write->wait(), 4) << write->output().toStdString();
    EXPECT_EQ(loop.contents(MiB), QByteArray(MiB, '\0'));
  }
}

// Restore and the full test leave the stick as Restore makes it, and
// nothing mounted once the command has ended.
TEST(CommandLine, RestoreAndTestLeaveNothingMounted) {
  for (const QStringList& command : {QStringList{"restore", "--yes"}, QStringList{"test", "--full", "--yes"}}) {
    SCOPED_TRACE(command.join(' ').toStdString());
    LoopStick stick(64 * MiB);
    ASSERT_TRUE(stick.isValid());
    const QByteArray loop = QFileInfo(stick.device()).fileName().toUtf8();
    RecordingScript wrapper("diskutil", "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " + loop + " \"$@\"\n");
    RecordingScript authopen("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + loop + " \"$@\"\n");
    const ToolOutput ran = runTool(cli, withTools(wrapper, authopen, command + QStringList{stick.disk().id}));
    EXPECT_EQ(ran.code, 0) << ran.text().toStdString();
    QFile mounts("/proc/self/mountinfo");
    ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
    EXPECT_FALSE(mounts.readAll().contains(stick.partition().toUtf8())) << "still mounted";
    EXPECT_EQ(runTool("/usr/sbin/blkid", {"-p", "-s", "TYPE", "-o", "value", stick.partition()}).text().trimmed(), "vfat");
  }
}

// Ctrl+C stops the write as the Stop button does: "Stopping…" at once,
// then what state the stick is in; the status is 130.
TEST(CommandLine, CtrlCStopsAndSaysWhatStateTheStickIsIn) {
  QTemporaryDir directory;
  const QString image = randomImage(directory, "debian.iso", 48 * MiB);
  FaultStick slow(64 * MiB, {"--bytes-per-second", "8000000"});
  ASSERT_TRUE(slow.isValid());
  LoopDevice loop(slow.path(), false);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  const auto write = PtyProcess::start(cli, tools.with({"write", "--yes", image, loop.device()}));
  ASSERT_TRUE(write);
  ASSERT_TRUE(write->waitFor(" MB of 50.3 MB")) << write->output().toStdString();
  write->pressCtrlC();
  EXPECT_EQ(write->wait(), 130) << write->output().toStdString();
  const QByteArray said = write->output();
  const qsizetype stopping = said.indexOf("Stopping\xE2\x80\xA6");
  const qsizetype stopped = said.indexOf("Stopped. The USB stick is incomplete now \xE2\x80\x94 write it again or erase it.");
  EXPECT_GE(stopping, 0) << said.toStdString();
  EXPECT_GT(stopped, stopping) << said.toStdString();
}

// Ctrl+C while the image is read for its publisher's checksum, before the
// question: the command ends at once, nothing erased.
TEST(CommandLine, CtrlCBeforeTheEraseEndsTheChecksumPass) {
  QTemporaryDir directory;
  const QString image = randomImage(directory, "debian.iso", MiB);
  ASSERT_TRUE(QFile::resize(image, qint64(6) << 30));  // the rest a hole: long to hash, nothing on disk
  writeFile(directory.filePath("SHA256SUMS"), QByteArray(64, 'a') + "  debian.iso\n");
  LoopDevice loop(qint64(7) << 30);
  ASSERT_TRUE(loop.isValid());
  const StickTools tools({&loop});
  const auto write = PtyProcess::start(cli, tools.with({"write", "--yes", image, loop.device()}));
  ASSERT_TRUE(write);
  ASSERT_TRUE(write->waitFor("Checking against SHA256SUMS")) << write->output().toStdString();
  write->pressCtrlC();
  EXPECT_EQ(write->wait(), 130) << write->output().toStdString();
  EXPECT_TRUE(write->output().contains("Nothing was erased.")) << write->output().toStdString();
  EXPECT_FALSE(write->output().contains("doesn't match")) << write->output().toStdString();
}

// The publisher's list beside the image, one given with --sums, a digest
// given with --sha256; a list signed by a key the user holds names its signer.
TEST(CommandLine, ChecksAnImageAgainstGoodBadAndSignedLists) {
  QTemporaryDir directory;
  const QString image = randomImage(directory, "debian.iso", MiB);
  const QByteArray digest = QCryptographicHash::hash(fileBytes(image), QCryptographicHash::Sha256).toHex();
  const QString home = directory.filePath("home");
  QDir().mkpath(home + "/.gnupg");
  writeFile(directory.filePath("SHA256SUMS"), digest + "  debian.iso\n");
  writeFile(directory.filePath("other.sums"), QByteArray(64, 'a') + "  debian.iso\n");
  const auto check = [&](const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    process.setProcessEnvironment(environment);
    process.start(cli, QStringList{"check", "--json"} + arguments);
    process.waitForFinished(60'000);
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    return std::pair{process.exitCode(), QJsonDocument::fromJson(lines.last()).object().value("message").toString()};
  };
  EXPECT_EQ(check({image}), std::pair(0, QString::fromUtf8("✓ Matches SHA256SUMS (not signed)")));
  EXPECT_EQ(check({image, "--sums", directory.filePath("other.sums")}), std::pair(5, QString::fromUtf8("⚠️ Doesn't match other.sums")));
  EXPECT_EQ(check({image, "--sha256", digest}), std::pair(0, QString::fromUtf8("✓ Matches the given checksum")));
  EXPECT_EQ(check({image, "--sha256", QByteArray(64, 'b')}).first, 5);

  // Signed by a key made here and held in the user's own keyring.
  const QString gpg = "gpg --homedir '" + home + "/.gnupg' --batch --quiet --pinentry-mode loopback --passphrase ''";
  const ToolOutput signedList = runTool("/bin/sh", {"-c", gpg + " --quick-gen-key 'Test Linux CD signing key <cd@example.org>' ed25519 sign never && " +
                                                          gpg + " --detach-sign -o '" + directory.filePath("SHA256SUMS.gpg") + "' '" +
                                                          directory.filePath("SHA256SUMS") + "'"});
  ASSERT_EQ(signedList.code, 0) << signedList.text().toStdString();
  EXPECT_EQ(check({image}), std::pair(0, QString::fromUtf8("✓ Matches SHA256SUMS, signed by Test Linux CD signing key")));
  // Changed after it was signed: a bad signature, whatever the digest says.
  writeFile(directory.filePath("SHA256SUMS"), digest + "  debian.iso\n# changed\n");
  EXPECT_EQ(check({image}), std::pair(5, QString::fromUtf8("⚠️ SHA256SUMS has a bad signature")));
  // Signed by a key its owner has since revoked (its revocation certificate, as gpg keeps it, imported).
  writeFile(directory.filePath("SHA256SUMS"), digest + "  debian.iso\n");
  const ToolOutput revoked = runTool("/bin/sh", {"-c", "sed 's/^:-----BEGIN/-----BEGIN/' '" + home + "'/.gnupg/openpgp-revocs.d/*.rev | " +
                                                           gpg + " --import"});
  ASSERT_EQ(revoked.code, 0) << revoked.text().toStdString();
  EXPECT_EQ(check({image}), std::pair(5, QString::fromUtf8("⚠️ SHA256SUMS is signed with a revoked key")));
}

// Several sticks from one command: the image read once for all of them
// (counted by the FUSE file that holds it), each stick written and checked
// on its own, one failing at 40 % and one pulled out mid-write without
// stopping the others, each saying how it ended.
TEST(CommandLine, WritesSeveralSticksAtOnceFromOneRead) {
  QTemporaryDir directory;
  const QByteArray bytes = fileBytes(QUORVEL_TEST_IMAGES "/disk-gpt.img");
  const qint64 size = bytes.size();
  const QString counted = directory.filePath("bytes-read");
  std::optional<FaultStick> source(std::in_place, size, QStringList{"--count-reads-to", counted});
  ASSERT_TRUE(source->isValid());
  {
    QFile image(source->path());
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    ASSERT_EQ(image.write(bytes), size);
  }
  QFile::remove(counted);
  LoopDevice first(64 * MiB);
  LoopDevice second(64 * MiB);
  FaultStick failing(64 * MiB, {"--fail-write-at", QString::number(20 * MiB)});
  FaultStick pulled(64 * MiB, {"--vanish-after", QString::number(30 * MiB)});
  ASSERT_TRUE(failing.isValid() && pulled.isValid());
  LoopDevice third(failing.path(), false);
  LoopDevice fourth(pulled.path(), false);
  ASSERT_TRUE(first.isValid() && second.isValid() && third.isValid() && fourth.isValid());
  const StickTools tools({&first, &second, &third, &fourth});
  // Every byte, so the sticks' free space is the image's too.
  const ToolOutput written = runTool(cli, tools.with({"write", "--yes", "--json", "--no-sparse", source->path(), first.device(),
                                                      second.device(), third.device(), fourth.device()}));
  EXPECT_EQ(written.code, 1) << written.text().toStdString();
  std::map<QString, QJsonObject> ends;
  for (const QJsonObject& event : jsonLines(written)) {
    if (event.value("event") != "progress") ends[event.value("disk").toString()] = event;
  }
  ASSERT_EQ(ends.size(), 4u) << written.text().toStdString();
  EXPECT_EQ(ends["disk" + first.sequence()].value("event"), "finished");
  EXPECT_EQ(ends["disk" + second.sequence()].value("event"), "finished");
  const QString failed = ends["disk" + third.sequence()].value("message").toString();
  const QString gone = ends["disk" + fourth.sequence()].value("message").toString();
  EXPECT_TRUE(failed.startsWith("Writing failed at 20 MB")) << failed.toStdString();
  EXPECT_EQ(ends["disk" + fourth.sequence()].value("event"), "failed");
  EXPECT_NE(gone, failed) << gone.toStdString();
  EXPECT_TRUE(first.contents(size) == bytes);
  EXPECT_TRUE(second.contents(size) == bytes);
  // Once for the four sticks, and the inspection's look at its first 16 MiB
  // and at the loaders in its EFI partition (shim and GRUB, 5 MiB).
  source.reset();
  const qint64 read = fileBytes(counted).trimmed().toLongLong();
  EXPECT_GE(read, size);
  EXPECT_LE(read, size + 16 * MiB + 8 * MiB) << read;
}

// A stick that stops answering (its first write held, as a dead stick
// holds it) fails with words that say so once the bound has passed, and
// lets go of the shared read: the others are written and checked without
// waiting for it.
TEST(CommandLine, AStickThatDoesNotAnswerHoldsNoOtherBack) {
  QTemporaryDir directory;
  const QString image = randomImage(directory, "debian.iso", 40 * MiB + 100);
  const QByteArray bytes = fileBytes(image);
  LoopDevice first(64 * MiB);
  LoopDevice second(64 * MiB);
  std::optional<FaultStick> dead(std::in_place, 64 * MiB, QStringList{"--stall-write-at", "0", "--stall-write-ms", "600000"});
  ASSERT_TRUE(dead->isValid());
  LoopDevice third(dead->path(), false);
  ASSERT_TRUE(first.isValid() && second.isValid() && third.isValid());
  const StickTools tools({&first, &second, &third});
  QProcess command;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QUORVEL_STICK_ANSWER_MS", "2000");
  command.setProcessEnvironment(environment);
  command.start(cli, tools.with({"write", "--yes", "--json", image, first.device(), second.device(), third.device()}));
  std::map<QString, QJsonObject> ends;
  QByteArray output;
  // Every end is told while the dead stick still holds its write.
  QElapsedTimer waited;
  waited.start();
  while (ends.size() < 3 && waited.elapsed() < 120'000 && command.state() != QProcess::NotRunning) {
    command.waitForReadyRead(1000);
    output += command.readAllStandardOutput();
    for (const QByteArray& line : output.split('\n')) {
      const QJsonObject event = QJsonDocument::fromJson(line).object();
      if (event.contains("disk") && event.value("event") != "progress") ends[event.value("disk").toString()] = event;
    }
  }
  dead.reset();  // the held write ends, so the command can
  command.waitForFinished(60'000);
  output += command.readAllStandardOutput();
  ASSERT_EQ(ends.size(), 3u) << output.toStdString();
  EXPECT_EQ(ends["disk" + first.sequence()].value("event"), "finished");
  EXPECT_EQ(ends["disk" + second.sequence()].value("event"), "finished");
  EXPECT_EQ(ends["disk" + third.sequence()].value("message"), "The USB stick didn't answer.");
  EXPECT_EQ(command.exitCode(), 1);
  EXPECT_TRUE(first.contents(bytes.size()) == bytes);
  EXPECT_TRUE(second.contents(bytes.size()) == bytes);
}

// The confirmation's warnings are said though nobody is asked: a JSON
// `warning` event before the write, a line on the error stream otherwise.
TEST(CommandLine, WithYesTheConfirmationsWarningsAreStillSaid) {
  LoopStick stick(64 * MiB);
  ASSERT_TRUE(stick.isValid());
  const QByteArray loop = QFileInfo(stick.device()).fileName().toUtf8();
  RecordingScript wrapper("diskutil", "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " + loop + " \"$@\"\n");
  RecordingScript authopen("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + loop + " \"$@\"\n");
  const QString image = QUORVEL_TEST_IMAGES "/arm-only.iso";
  const QString warning = "This ISO is for ARM computers. It won't start a normal Intel/AMD PC.";
  const ToolOutput json = runTool(cli, withTools(wrapper, authopen, {"write", "--yes", "--json", image, stick.disk().id}));
  EXPECT_EQ(json.code, 0) << json.text().toStdString();
  const QList<QJsonObject> events = jsonLines(json);
  ASSERT_FALSE(events.isEmpty());
  EXPECT_EQ(events.first(), (QJsonObject{{"event", "warning"}, {"message", warning}}));
  QProcess lines;
  lines.start(cli, withTools(wrapper, authopen, {"write", "--yes", image, stick.disk().id}));
  lines.waitForFinished(120'000);
  EXPECT_TRUE(QString::fromUtf8(lines.readAllStandardError()).contains(warning));
}

// An image its publisher's list disowns (a digest that differs), of every
// kind of write: with --yes nobody is asked, so nothing is erased and the
// command ends as a failed check; asked, the question warns first. The same
// image with its right digest is written and its end names the list.
TEST(CommandLine, AnImageItsPublisherDisownsIsRefusedBeforeTheErase) {
  QTemporaryDir directory;
  const QString raw = randomImage(directory, "debian.iso", 5 * MiB);
  const QString tree = directory.filePath("windows");
  QDir().mkpath(tree + "/sources");
  QDir().mkpath(tree + "/efi/boot");
  writeFile(tree + "/setup.exe", "setup");
  writeFile(tree + "/efi/boot/bootx64.efi", "MZ loader");
  writeFile(tree + "/sources/install.wim", randomBytes(3 * MiB, 5));
  const QString windows = directory.filePath("Win11.iso");
  ASSERT_EQ(runTool("/usr/bin/genisoimage", {"-quiet", "-udf", "-o", windows, tree}).code, 0);
  LiveImages::liveBootTree(directory.filePath("live"));
  const QString live = LiveImages::isoOf(directory.filePath("live"), "d-live 12.8.0 gn amd64", directory.filePath("live.iso"));
  ASSERT_FALSE(live.isEmpty());

  LoopStick stick(1280 * MiB);
  ASSERT_TRUE(stick.isValid());
  const QByteArray before = stick.putAtStart(randomBytes(MiB, 11));
  ASSERT_FALSE(before.isEmpty());
  const QByteArray loop = QFileInfo(stick.device()).fileName().toUtf8();
  RecordingScript wrapper("diskutil", "exec '" QUORVEL_TEST_HELPERS "/stick_diskutil' " + loop + " \"$@\"\n");
  RecordingScript authopen("authopen", "exec '" QUORVEL_TEST_HELPERS "/stick_authopen' " + loop + " \"$@\"\n");
  const struct {
    const char* what;
    QString image;
    QStringList options;
  } writes[] = {
      {"raw", raw, {}},
      {"Windows", windows, {}},
      {"live, keeping files", live, {"--persistence", "200M"}},
  };
  const QString disowned = "This ISO doesn't match its publisher's checksum: the download is damaged or was changed. Download it again.";
  for (const auto& write : writes) {
    SCOPED_TRACE(write.what);
    const QString sums = QFileInfo(write.image).path() + "/SHA256SUMS";
    writeFile(sums, QByteArray(64, 'c') + "  " + QFileInfo(write.image).fileName().toUtf8() + "\n");
    const ToolOutput refused =
        runTool(cli, withTools(wrapper, authopen, QStringList{"write", "--yes", "--json"} + write.options + QStringList{write.image, stick.disk().id}));
    EXPECT_EQ(refused.code, 5) << refused.text().toStdString();
    ASSERT_FALSE(jsonLines(refused).isEmpty());
    EXPECT_EQ(jsonLines(refused).last().value("message").toString(), QString::fromUtf8("⚠️ ") + disowned + " Nothing was erased.");
    // Asked, the question says it first.
    const ToolOutput unasked = runTool(cli, withTools(wrapper, authopen, QStringList{"write", "--json"} + write.options +
                                                                           QStringList{write.image, stick.disk().id}));
    EXPECT_EQ(unasked.code, 4);
    ASSERT_FALSE(jsonLines(unasked).isEmpty());
    EXPECT_EQ(jsonLines(unasked).first(), (QJsonObject{{"event", "warning"}, {"message", QString::fromUtf8("⚠️ ") + disowned}}));
    for (const QStringList& call : wrapper.calls()) {
      EXPECT_NE(call.value(0), "partitionDisk") << "nothing erased";
      EXPECT_NE(call.value(0), "eraseDisk") << "nothing erased";
    }
    EXPECT_TRUE(stick.contents(MiB) == before);
    QFile::remove(sums);
  }

  // The right digest: written, and the end names the list.
  const QByteArray digest = QCryptographicHash::hash(fileBytes(windows), QCryptographicHash::Sha256).toHex();
  writeFile(directory.filePath("SHA256SUMS"), digest + "  Win11.iso\n");
  const ToolOutput written = runTool(cli, withTools(wrapper, authopen, {"write", "--yes", "--json", windows, stick.disk().id}));
  EXPECT_EQ(written.code, 0) << written.text().toStdString();
  ASSERT_FALSE(jsonLines(written).isEmpty());
  EXPECT_EQ(jsonLines(written).last().value("message").toString(),
            QString::fromUtf8("Done! The USB stick was written and checked; it matches SHA256SUMS. It has been ejected — you can unplug it."));
}

// `inspect` says how a disk image's system takes a set-up, from its own files.
TEST(CommandLine, InspectSaysHowTheSystemTakesASetUp) {
  static QTemporaryDir folder;
  const ToolOutput made = runTool("/bin/bash", {QUORVEL_SOURCE_DIR "/tests/images/make-system-images.sh", folder.path()});
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  const struct {
    const char* image;
    const char* setup;
    const char* words;
  } cases[] = {
      {"ubuntu-pi.img", "cloudInit", "Its system takes settings through cloud-init 24.1.3, from its boot volume."},
      {"debian-cloud.img", "cloudInit", "Its system takes settings through cloud-init 22.4.2, from a small volume of their own after it."},
      {"raspios-firstrun.img", "firstRunScript", "Its system takes settings through Raspberry Pi OS's first-start script."},
      {"no-system.img", "none", "Quorvel can't set up this system: its own files weren't found in the image."},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.image);
    const ToolOutput json = runTool(cli, {"inspect", "--json", folder.filePath(testCase.image)});
    ASSERT_EQ(json.code, 0) << json.text().toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(json.data.split('\n').first()).object().value("setup").toString(), testCase.setup);
    const ToolOutput said = runTool(cli, {"inspect", folder.filePath(testCase.image)});
    EXPECT_TRUE(said.text().contains(QString::fromUtf8(testCase.words))) << said.text().toStdString();
  }
}
