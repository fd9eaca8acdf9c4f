// SPDX-License-Identifier: GPL-3.0-or-later
// The claim one job holds on a stick, machine-wide: another user holding
// everything a user can open and lock blocks no job, another Quorvel's job
// on the same stick blocks every one, and the privileged-open tool makes
// claims for root only, in its own folder only.
#include "core/disks/DiskClaim.h"
#include "core/jobs/LiveWriter.h"
#include "core/jobs/RawWriter.h"
#include "core/jobs/StickAccess.h"
#include "core/jobs/StickRestorer.h"
#include "core/jobs/StickTester.h"
#include "core/jobs/WindowsWriter.h"

#include "LiveImages.h"
#include "LoopStick.h"
#include "TestFiles.h"
#include "WriterRun.h"

#include "core/system/ToolRunner.h"
#include "platform/DiskClaimTarget.h"
#include "platform/Locations.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// claim_holder run as `user` with `arguments`, holding what it got until `release`.
class Holder {
public:
  Holder(const QString& user, const QStringList& arguments) {
    process.start("/usr/sbin/runuser", QStringList{"-u", user, "--", QUORVEL_TEST_HELPERS "/claim_holder"} + arguments);
    const qsizetype lines = arguments.value(0) == "--quorvel" ? 1 : arguments.size();
    while (said.size() < lines && process.waitForReadyRead(30'000)) {
      while (process.canReadLine()) said << QString::fromUtf8(process.readLine()).trimmed();
    }
  }
  ~Holder() { release(); }
  void release() {
    process.closeWriteChannel();
    process.waitForFinished(10'000);
  }
  QProcess process;
  QStringList said;
};

QByteArray digestOf(const LoopStick& stick, qint64 size) {
  return QCryptographicHash::hash(stick.contents(size), QCryptographicHash::Sha256);
}

// Every kind of job, each on a fresh stick of its size.
struct Job {
  const char* what;
  qint64 stickSize;
  std::function<std::shared_ptr<StickJob>()> make;
};

std::vector<Job> everyJob(const QTemporaryDir& directory) {
  const QString raw = randomImage(directory, "debian.iso", 3 * MiB);
  const QString root = directory.filePath("tree");
  LiveImages::casperTree(root, "MZ shim and GRUB");
  const QString live = LiveImages::isoOf(root, "Ubuntu 24.04.1 LTS amd64", directory.filePath("live.iso"));
  return {
      {"raw write", 1024 * MiB, [raw] { return std::make_shared<RawWriter>(RawWrite{.image = raw}); }},
      {"Windows write", 1024 * MiB,
       [] { return std::make_shared<WindowsWriter>(WindowsWrite{.image = QUORVEL_TEST_IMAGES "/windows.iso"}); }},
      {"live write", 1280 * MiB, [live] { return std::make_shared<LiveWriter>(LiveWrite{.image = live, .kept = PersistenceRest{}}); }},
      {"restore", 1024 * MiB, [] { return std::make_shared<StickRestorer>(); }},
      {"stick test", 1024 * MiB, [] { return std::make_shared<StickTester>(); }},
  };
}

}  // namespace

TEST(DiskClaim, AnotherUserHoldingAllItCanBlocksNoJob) {
  QTemporaryDir directory;
  for (const Job& job : everyJob(directory)) {
    SCOPED_TRACE(job.what);
    LoopStick stick(job.stickSize);
    ASSERT_TRUE(stick.isValid());
    const UsbDisk disk = stick.disk();
    const QString loop = QFileInfo(stick.device()).fileName();
    const QString claim = *platform::claimPath(disk.id);
    EXPECT_EQ(claim, "/run/quorvel/claims/" + disk.id);
    // The claim file made once, as a job of root's makes it.
    {
      const Holder first("root", {"--quorvel", platform::locations().authopen, disk.id});
      ASSERT_EQ(first.said, QStringList{"held"});
    }

    // Everything of the stick's a user can open: the disk's folders in
    // sysfs, a lock file of its own in the shared lock folder, the claims'
    // folders. The claim file itself it can neither open nor create.
    const QStringList paths{"/sys/class/block/" + loop, "/run/lock/quorvel-" + disk.id + ".lock", "/run/quorvel",
                            "/run/quorvel/claims", claim};
    Holder nobody("nobody", paths);
    ASSERT_EQ(nobody.said.size(), paths.size());
    for (qsizetype index = 0; index + 1 < paths.size(); ++index) EXPECT_EQ(nobody.said[index], "held " + paths[index]);
    EXPECT_EQ(nobody.said.last(), "refused " + claim + ": Permission denied");
    // Nor will the privileged-open tool make one for it, run as itself.
    const QString asNobody = "head -c 32 /dev/zero | /usr/sbin/runuser -u nobody -- '" QUORVEL_STAGE_LIBEXEC "/authopen' ";
    const ToolOutput tool = runTool("/bin/sh", {"-c", asNobody + "-stdoutpipe -extauth -o 66 -m 0600 " + claim});
    EXPECT_EQ(tool.code, 1);
    EXPECT_EQ(tool.text(), "refused: only root makes claims\n");

    const WriterRun run = runWriter(job.make(), disk);
    EXPECT_EQ(run.final().kind, JobEvent::Kind::finished) << endText(run.final()).toStdString();
    nobody.release();
    ::unlink(QFile::encodeName("/run/lock/quorvel-" + disk.id + ".lock").constData());
  }
}

TEST(DiskClaim, AnotherQuorvelsJobOnTheStickHoldsOffEveryOther) {
  QTemporaryDir directory;
  for (const Job& job : everyJob(directory)) {
    SCOPED_TRACE(job.what);
    LoopStick stick(job.stickSize);
    ASSERT_TRUE(stick.isValid());
    const UsbDisk disk = stick.disk();
    const QByteArray before = digestOf(stick, 8 * MiB);
    {
      // Another Quorvel, root's as this one is: the command line beside the window.
      Holder other("root", {"--quorvel", platform::locations().authopen, disk.id});
      ASSERT_EQ(other.said, QStringList{"held"});
      const WriterRun run = runWriter(job.make(), disk);
      EXPECT_EQ(run.events, QList{JobEvent::failed(JobFailure::Kind::stickBusy)});
      EXPECT_EQ(digestOf(stick, 8 * MiB), before);
      // Nor does a third get it meanwhile.
      EXPECT_EQ(Holder("root", {"--quorvel", platform::locations().authopen, disk.id}).said, QStringList{"busy"});
    }
    // Let go as its holder ends.
    EXPECT_EQ(Holder("root", {"--quorvel", platform::locations().authopen, disk.id}).said, QStringList{"held"});
  }
}

TEST(DiskClaim, ThisProcessHoldsEachDiskOnceAndOnlyByItsName) {
  {
    const DiskClaim first("disk4");
    EXPECT_EQ(first.state(), DiskClaim::State::held);
    EXPECT_EQ(DiskClaim("disk4").state(), DiskClaim::State::busy);
    EXPECT_EQ(DiskClaim("disk5").state(), DiskClaim::State::held);
  }
  EXPECT_EQ(DiskClaim("disk4").state(), DiskClaim::State::held);
  // No path but a disk's own claim file: anything else names no disk.
  for (const char* name : {"disk", "disk04", "disk0", "disk4/../../etc", "../disk4", "disk4 ", "disk-1", "loop0", "",
                           "disk12345678901234567890"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::claimPath(name), std::nullopt);
    EXPECT_EQ(DiskClaim(name).state(), DiskClaim::State::gone);
  }
  EXPECT_EQ(platform::claimPath("disk4"), platform::locations().claimRoot + "/disk4");
}

// The shipped tool, run as root: a claim file of root's alone in a folder
// of root's, and nothing but such a file in that folder.
TEST(DiskClaim, TheRealToolMakesOnlyRootsClaimsInItsFolder) {
  LoopStick stick(16 * MiB);
  ASSERT_TRUE(stick.isValid());
  auto locations = platform::locations();
  locations.authopen = QUORVEL_STAGE_LIBEXEC "/authopen";
  platform::installLocations(locations);
  const QString claim = *platform::claimPath(stick.disk().id);
  StickAccess::Opened opened = StickAccess::openClaim(claim, {});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<FileDescriptor>>(opened));
  struct stat file {};
  ASSERT_EQ(::fstat(std::get<std::unique_ptr<FileDescriptor>>(opened)->get(), &file), 0);
  EXPECT_TRUE(S_ISREG(file.st_mode));
  EXPECT_EQ(file.st_uid, 0u);
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  for (const char* folder : {"/run/quorvel", "/run/quorvel/claims"}) {
    struct stat status {};
    ASSERT_EQ(::lstat(folder, &status), 0) << folder;
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << folder;
    EXPECT_EQ(status.st_uid, 0u) << folder;
    EXPECT_EQ(status.st_mode & 022, 0u) << folder;
  }

  const QString tool = QUORVEL_STAGE_LIBEXEC "/authopen";
  const QString mode = QString::number(O_RDWR | O_CREAT);
  const QStringList refused[] = {
      {"-stdoutpipe", "-extauth", "-o", mode, "-m", "0600", "/run/quorvel/claims/../../../etc/passwd"},
      {"-stdoutpipe", "-extauth", "-o", mode, "-m", "0600", "/run/quorvel/claims/disk4/x"},
      {"-stdoutpipe", "-extauth", "-o", mode, "-m", "0600", "/run/quorvel/claims/disk04"},
      {"-stdoutpipe", "-extauth", "-o", mode, "-m", "0600", "/run/quorvel/claims/disk"},
      {"-stdoutpipe", "-extauth", "-o", mode, "-m", "0600", "/run/quorvel/claimsdisk4"},
      {"-stdoutpipe", "-extauth", "-o", mode, "-m", "0600", "/tmp/disk4"},
      {"-stdoutpipe", "-extauth", "-o", mode, "-m", "0666", "/run/quorvel/claims/disk4"},
      {"-stdoutpipe", "-extauth", "-o", "2", "-m", "0600", "/run/quorvel/claims/disk4"},
      {"-stdoutpipe", "-extauth", "-o", mode, "/run/quorvel/claims/disk4"},
  };
  for (const QStringList& arguments : refused) {
    const ToolOutput output = runTool(tool, arguments);
    EXPECT_EQ(output.code, 1) << arguments.join(' ').toStdString();
    EXPECT_FALSE(output.text().trimmed().isEmpty()) << arguments.join(' ').toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists("/run/quorvel/claims/disk04"));
  EXPECT_FALSE(QFileInfo::exists("/run/quorvel/claims/disk"));
}
