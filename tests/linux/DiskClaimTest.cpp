// SPDX-License-Identifier: GPL-3.0-or-later
// The claim one job holds on a stick, machine-wide: taken and told apart for
// root and another user alike on a stock system (fs.protected_regular = 2),
// and nothing another user plants in the shared lock folder blocks it or
// makes it hang.
#include "core/disks/DiskClaim.h"

#include "LoopDevice.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

// The claim as another user's Quorvel takes it, held until `release`.
class OtherUsersClaim {
public:
  explicit OtherUsersClaim(const QString& disk) {
    process.start("/usr/sbin/runuser", {"-u", "nobody", "--", QUORVEL_TEST_HELPERS "/claim_holder", disk});
    process.waitForReadyRead(10'000);
    said = QString::fromUtf8(process.readLine()).trimmed();
  }
  ~OtherUsersClaim() { release(); }
  void release() {
    process.closeWriteChannel();
    process.waitForFinished(10'000);
  }
  QProcess process;
  QString said;
};

// Sets a sysctl for the test's length, where this kernel lets it.
class Sysctl {
public:
  Sysctl(const QString& path, const QByteArray& value) : file(path) {
    QFile current(path);
    if (current.open(QIODevice::ReadOnly)) before = current.readAll();
    write(value);
  }
  ~Sysctl() {
    if (!before.isEmpty()) write(before);
  }

private:
  void write(const QByteArray& value) {
    QFile out(file);
    if (out.open(QIODevice::WriteOnly)) out.write(value);
  }
  QString file;
  QByteArray before;
};

}  // namespace

TEST(DiskClaim, OneJobAStickForEveryUserAndNothingPlantedBlocksIt) {
  LoopDevice loop(4 * 1024 * 1024);
  ASSERT_TRUE(loop.isValid());
  const QString disk = "disk" + loop.sequence();
  const Sysctl stock("/proc/sys/fs/protected_regular", "2");

  // Root first, then another user beside it; then the other way round.
  {
    const DiskClaim mine(disk);
    ASSERT_EQ(mine.state(), DiskClaim::State::held);
    OtherUsersClaim theirs(disk);
    EXPECT_EQ(theirs.said, "busy");
  }
  {
    OtherUsersClaim theirs(disk);
    ASSERT_EQ(theirs.said, "held");
    EXPECT_EQ(DiskClaim(disk).state(), DiskClaim::State::busy);
    theirs.release();
    EXPECT_EQ(DiskClaim(disk).state(), DiskClaim::State::held);
  }

  // What another user may leave where a claim was once a file everyone could create.
  const QByteArray planted = "/run/lock/quorvel-" + disk.toUtf8() + ".lock";
  const auto clear = [&] {
    ::unlink(planted.constData());
    ::rmdir(planted.constData());
  };
  const struct {
    const char* what;
    std::function<bool()> plant;
  } plants[] = {
      {"a FIFO", [&] { return ::mkfifo(planted.constData(), 0666) == 0; }},
      {"a folder", [&] { return ::mkdir(planted.constData(), 0700) == 0; }},
      {"a link to a file", [&] { return ::symlink("/etc/hostname", planted.constData()) == 0; }},
      {"a dangling link", [&] { return ::symlink("/nonexistent/lock", planted.constData()) == 0; }},
      {"another user's private file", [&] {
         QFile file(planted);
         return file.open(QIODevice::WriteOnly) && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) &&
                ::chown(planted.constData(), 65534, 65534) == 0;
       }},
  };
  for (const auto& plant : plants) {
    SCOPED_TRACE(plant.what);
    clear();
    ASSERT_TRUE(plant.plant());
    EXPECT_EQ(DiskClaim(disk).state(), DiskClaim::State::held);
    OtherUsersClaim theirs(disk);
    EXPECT_EQ(theirs.said, "held");
  }
  clear();

  EXPECT_EQ(DiskClaim("disk999999999").state(), DiskClaim::State::gone);
}
