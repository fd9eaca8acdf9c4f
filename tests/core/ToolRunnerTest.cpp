// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system/ToolRunner.h"

#include "ProcessEnded.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvel;
using quorvel::fakes::processEnded;

namespace {
// Runs the script through /bin/sh -c, for tests that need redirection, loops or a chosen exit
// status.
ToolOutput shell(const QString& script) { return runTool("/bin/sh", {"-c", script}); }
}  // namespace

TEST(RunTool, MissingProgramGivesMinusOneAndNothing) {
  const ToolOutput output = runTool("/nonexistent/quorvel-tool", {"list"});
  EXPECT_EQ(output, (ToolOutput{-1, {}}));
  EXPECT_TRUE(output.text().isEmpty());
}

// The file exists but has no execute permission, so this start fails later than that of a missing
// program, yet gives the same -1.
TEST(RunTool, NonExecutableFileFailsToStart) {
  EXPECT_EQ(runTool("/etc/hostname", {}).code, -1);
}

// printf repeats its format for each argument, so four arguments give four brackets. The last,
// empty pair shows that an empty argument isn't dropped, and $HOME and * stay as typed because no
// shell expands them.
TEST(RunTool, PassesArgumentsVerbatimWithoutAShell) {
  const ToolOutput output = runTool("/usr/bin/printf", {"[%s]", "a b", "$HOME", "*", ""});
  EXPECT_EQ(output.code, 0);
  EXPECT_EQ(output.data, QByteArray("[a b][$HOME][*][]"));
}

// With a pipe for each stream the order between out and err lines would be lost. The exit status 7
// must come through as well.
TEST(RunTool, BothStreamsShareOnePipeInTheOrderWritten) {
  const ToolOutput output = shell("for i in 1 2 3; do echo out$i; echo err$i >&2; done; exit 7");
  EXPECT_EQ(output.code, 7);
  EXPECT_EQ(output.data, QByteArray("out1\nerr1\nout2\nerr2\nout3\nerr3\n"));
}

// \377 is the byte 0xFF, which UTF-8 doesn't allow: data keeps it raw, text() turns it into
// U+FFFD. The literal is cut after \xff because the b would otherwise count as another hex digit.
TEST(RunTool, InvalidUtf8BecomesReplacementCharactersAndNothingIsTrimmed) {
  const ToolOutput output = shell(R"(printf 'a\377b \n\n')");
  EXPECT_EQ(output.data, QByteArray("a\xff" "b \n\n"));
  EXPECT_EQ(output.text(), QString::fromUtf8("a\xEF\xBF\xBD" "b \n\n"));
}

TEST(RunTool, LargeOutputOnBothStreamsDoesNotDeadlock) {
  // 8 MiB on each stream: far beyond any pipe buffer.
  const ToolOutput output = shell("head -c 8388608 /dev/zero; head -c 8388608 /dev/zero >&2");
  EXPECT_EQ(output.code, 0);
  EXPECT_EQ(output.data.size(), 16 * 1024 * 1024);
}

TEST(RunTool, StandardInputIsInherited) {
  // The child sees the test's own standard input, not a closed or fresh pipe.
  const ToolOutput output = shell("readlink /proc/self/fd/0");
  char path[4096] = {};
  // readlink writes no terminating zero, so the length it returns is what bounds the path below.
  const ssize_t length = readlink("/proc/self/fd/0", path, sizeof path - 1);
  ASSERT_GT(length, 0);
  EXPECT_EQ(output.text().trimmed(), QString::fromLocal8Bit(path, length));
}

namespace {


}  // namespace

// A job's step that no stop reaches runs as any tool does.
TEST(RunTool, AStepNobodyStopsRunsToItsEnd) {
  const ToolOutput output =
      runTool("/bin/sh", {"-c", "echo out; echo err >&2; head -c 1048576 /dev/zero; exit 7"}, [] { return false; });
  EXPECT_EQ(output.code, 7);
  EXPECT_FALSE(output.stopped);
  EXPECT_EQ(output.data.left(8), QByteArray("out\nerr\n"));
  EXPECT_EQ(output.data.size(), 8 + 1048576);
}

// A stop ends the step at once, whatever the tool does: one that ignores
// the request to end, and what it started holding its output open, both
// go. A stop asked before the step starts nothing.
TEST(RunTool, AStopEndsTheToolAndWhatItStarted) {
  QTemporaryDir directory;
  const QString pids = directory.filePath("pids");
  const QString script = "trap '' TERM; sleep 600 & echo $$ $! > '" + pids + ".part'; mv '" + pids + ".part' '" + pids + "'; wait";
  const ToolOutput output = runTool("/bin/bash", {"-c", script}, [&] { return QFile::exists(pids); });
  EXPECT_TRUE(output.stopped);
  QFile file(pids);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> started = file.readAll().trimmed().split(' ');
  ASSERT_EQ(started.size(), 2);
  EXPECT_TRUE(processEnded(started[0].toLongLong())) << "the tool";
  EXPECT_TRUE(processEnded(started[1].toLongLong())) << "what it started";

  const QString never = directory.filePath("never");
  EXPECT_EQ(runTool("/usr/bin/touch", {never}, [] { return true; }), (ToolOutput{-1, {}, true}));
  EXPECT_FALSE(QFile::exists(never));
}
