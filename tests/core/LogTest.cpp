// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system/Log.h"
#include "core/system/ToolRunner.h"
#include "platform/Locations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

using namespace quorvel;

namespace {

// Runs log() against a file in a temporary folder and reads the result back through contents().
// SetUp installs a location whose parent folders don't exist yet, so the first line logged has to
// create them. GoogleTest builds a new fixture for each test, so no test sees another's lines.
// TearDown also runs after a failed ASSERT, so the process always gets its production locations
// back.
class LogTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto locations = platform::productionLocations();
    locations.logFile = directory.path() + "/state/Quorvel/Quorvel.log";
    platform::installLocations(locations);
  }
  void TearDown() override { platform::installLocations(platform::productionLocations()); }

  // Reads whatever location is installed at the moment, so a test that moves the log must install
  // the wanted path before calling this. A file that can't be opened reads as empty.
  QByteArray contents() const {
    QFile file(platform::locations().logFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir directory;
};

}  // namespace

TEST_F(LogTest, FirstLineCreatesTheFileAndLaterLinesAppend) {
  log("start: ubuntu.iso → disk4");
  const QByteArray first = contents();
  // The time is UTC to the second, and the line feed is part of what must match.
  const QRegularExpression line(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\] start: ubuntu\.iso → disk4\n$)");
  EXPECT_TRUE(line.match(QString::fromUtf8(first)).hasMatch()) << first.toStdString();

  log("  spaced text, kept as it is  ");
  const QByteArray both = contents();
  EXPECT_TRUE(both.startsWith(first));
  // Three spaces follow the bracket: one separator and the two that begin the text.
  EXPECT_TRUE(both.endsWith("]   spaced text, kept as it is  \n"));
}

TEST_F(LogTest, AnUnwritableLocationLosesTheLineQuietly) {
  const QString writable = platform::locations().logFile;
  auto locations = platform::locations();
  // /proc takes no new folders, not even from root, so the write fails whoever runs the test.
  locations.logFile = "/proc/quorvel/Quorvel.log";
  platform::installLocations(locations);
  log("lost");  // returns, neither crashing nor throwing
  EXPECT_FALSE(QFile::exists(locations.logFile));
  // Nothing of it lingers: a writable location later gets its lines, and only those.
  locations.logFile = writable;
  platform::installLocations(locations);
  log("kept");
  EXPECT_TRUE(contents().endsWith("] kept\n"));
  EXPECT_FALSE(contents().contains("lost"));
}

TEST_F(LogTest, LinesStayWholeWhenThreadsAndProcessesLogAtOnce) {
  constexpr int threads = 8;
  constexpr int linesPerWriter = 400;
  log("warm-up");  // creates the folder before the other processes start

  std::vector<std::thread> writers;
  for (int index = 0; index < threads; ++index) {
    // The index is captured by value, since the loop goes on changing its own while the thread
    // runs.
    writers.emplace_back([index] {
      const QString padding(300, u'y');
      for (int line = 0; line < linesPerWriter; ++line)
        log(QString("thread%1 %2 %3").arg(index).arg(line).arg(padding));
    });
  }
  constexpr int processes = 3;
  std::vector<std::thread> launchers;
  for (int index = 0; index < processes; ++index) {
    // Each helper process gets a thread of its own to wait in, so all three write at the same time
    // as the threads above.
    launchers.emplace_back([index] {
      runTool(QUORVEL_TEST_HELPERS "/log_writer",
              {platform::locations().logFile, QString("process%1").arg(index), QString::number(linesPerWriter)});
    });
  }
  // Everything must be joined before the file is read, or lines still on their way would be
  // missing from the count.
  for (auto& writer : writers) writer.join();
  for (auto& launcher : launchers) launcher.join();

  const QList<QByteArray> lines = contents().split('\n');
  ASSERT_TRUE(lines.last().isEmpty());  // ends with a line feed
  // The time between the brackets is 20 characters long. The fixed runs of padding expose mixing:
  // a line cut into by another writer no longer has exactly 300 y or 200 x.
  const QRegularExpression whole(R"(^\[[^\]]{20}\] ((thread|process)\d+ \d+ (y{300}|x{200})|warm-up)$)");
  for (qsizetype index = 0; index + 1 < lines.size(); ++index)
    ASSERT_TRUE(whole.match(QString::fromUtf8(lines[index])).hasMatch()) << lines[index].toStdString();
  // One warm-up line and 400 from each of 11 writers make 4401; the empty piece after the last
  // line feed is taken off.
  EXPECT_EQ(lines.size() - 1, 1 + (threads + processes) * linesPerWriter);
}

TEST_F(LogTest, ALineBreakInANameCannotForgeALine) {
  // Control characters must come out as visible escapes, while the backslash and the é stay as
  // they are. With a raw line feed the second half would pass for an entry of its own.
  log(QString::fromUtf8("iso: evil.iso\n[2026-12-16T15:05:27Z] end: finished\r\t\x01\x7f\\ é"));
  const QStringList lines = QString::fromUtf8(contents()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8(
      "] iso: evil.iso\\n[2026-12-16T15:05:27Z] end: finished\\r\\t\\x01\\x7f\\ é")))
      << lines[0].toStdString();
}

TEST_F(LogTest, ASymbolicLinkIsNeverFollowed) {
  const QString target = directory.filePath("elsewhere");
  QFile made(target);
  ASSERT_TRUE(made.open(QIODevice::WriteOnly));
  made.write("untouched\n");
  made.close();
  // The link is planted before anything is logged, so its folder has to be made by hand.
  QDir().mkpath(QFileInfo(platform::locations().logFile).absolutePath());
  ASSERT_TRUE(QFile::link(target, platform::locations().logFile));
  log("written through a link?");
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "untouched\n");
}

TEST_F(LogTest, RootInAUsersHomeMakesTheUsersFoldersOrNone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  // A home owned by a user (nobody), as with `sudo -E`.
  const QString home = directory.filePath("home");
  QDir().mkpath(home);
  ASSERT_EQ(::chown(QFile::encodeName(home).constData(), 65534, 65534), 0);
  // HOME belongs to the whole process; it is put back right after the one log call, before any
  // ASSERT below can leave the test.
  const QByteArray savedHome = qgetenv("HOME");
  qputenv("HOME", home.toUtf8());
  auto locations = platform::locations();
  locations.logFile = home + "/.local/state/Quorvel/Quorvel.log";
  platform::installLocations(locations);
  log("as root");
  qputenv("HOME", savedHome);
  // Each folder made on the way counts, not just the file: a .local owned by root would keep the
  // user from creating anything in it.
  for (const QString& path : {home + "/.local", home + "/.local/state", home + "/.local/state/Quorvel", locations.logFile}) {
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    EXPECT_EQ(status.st_uid, 65534u) << path.toStdString();
  }
  EXPECT_EQ(contents().count('\n'), 1);
}
