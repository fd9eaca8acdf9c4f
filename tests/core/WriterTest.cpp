// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ImageInfo.h"
#include "core/jobs/BlockWrite.h"
#include "core/jobs/RawWriter.h"
#include "core/jobs/SharedImage.h"
#include "core/jobs/StickAccess.h"
#include "core/words/EraseWords.h"
#include "core/words/JobWords.h"
#include "core/jobs/WindowsWriter.h"
#include "core/words/Localization.h"

#include "FakeDiskTool.h"
#include "FakeAuthopen.h"
#include "FaultStick.h"
#include "LoopDevice.h"
#include "LoopStick.h"
#include "TestFiles.h"
#include "WriterFixture.h"
#include "WriterRun.h"

#include "core/system/ToolRunner.h"
#include "platform/Authorization.h"
#include "platform/ChildProcess.h"
#include "platform/DiskClaimTarget.h"
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;
const QString checkFailed = QString::fromUtf8(
    "The check failed: what's on the USB stick is not the same as the ISO. The stick may be faulty.");

// A writer test: the disk tool answers for one external stick `diskN`.
class WriterTest : public WriterFixture {};

}  // namespace

TEST_F(WriterTest, WritesALoopDeviceThroughTheRealAuthopenAndEjectsIt) {
  LoopDevice loop(48 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickAuthopen stickAuthopen(loop);
  Consent consent(platform::AuthorizationResult::Kind::authorized, {}, 0);

  const QString identifier = "disk" + loop.sequence();
  const UsbDisk disk = stick(identifier, 48 * MiB);
  // Eleven blocks, the last one short: more than are ever in flight, so
  // every buffer is reused while others are still being written or hashed.
  const qint64 size = 10 * RawWriter::blockSize + 1000;
  const QString image = randomImage(directory, "debian.iso", size);

  // The prompt the window sets, handed to the consent dialog as it is.
  const auto writer = std::make_shared<RawWriter>(RawWrite{.image = image});
  writer->setConsentPrompt(consentPrompt(disk));
  const WriterRun run = runWriter(writer, disk);
  ASSERT_EQ(run.final(), JobEvent::finished());
  EXPECT_TRUE(run.allOnMainThread);
  QFile file(image);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = loop.contents(size + 24 + 512);
  EXPECT_TRUE(written.left(size) == file.readAll());
  EXPECT_EQ(written.mid(size, 24), QByteArray(24, '\0'));  // the tail padded to a whole sector

  // One consent for the claim and the raw device.
  EXPECT_EQ(consent.asked, 1);
  EXPECT_EQ(consent.lastRights, (QStringList{"sys.openfile.readwritecreate." + *platform::claimPath(identifier),
                                             "sys.openfile.readwrite./dev/r" + identifier}));
  EXPECT_EQ(consent.lastPrompt, QString::fromUtf8("Quorvel needs your Mac password to write to “Stick”."));
  const QList<QStringList> calls = tool.calls();
  // Looked at (beside the system's disks) before anything is done to it.
  EXPECT_GE(calls.indexOf(info(identifier)), 0);
  EXPECT_LT(calls.indexOf(info(identifier)), calls.size() - 2);
  EXPECT_EQ(calls.value(calls.size() - 2), (QStringList{"unmountDisk", identifier}));
  EXPECT_EQ(calls.last(), (QStringList{"eject", identifier}));

  // Events: write 0 first, verify 0 after the write pass, then only the final one.
  ASSERT_FALSE(run.progress(JobPhase::write).isEmpty());
  EXPECT_EQ(run.events.first(), JobEvent::progress(JobPhase::write, 0, size));
  EXPECT_TRUE(run.events.contains(JobEvent::progress(JobPhase::verify, 0, size)));
  // In order: the write phase, then the check, each never going back.
  JobEvent previous = run.events.first();
  for (const JobEvent& event : run.events.mid(0, run.events.size() - 1)) {
    EXPECT_EQ(event.kind, JobEvent::Kind::progress);
    EXPECT_LE(event.done, size);
    if (event.phase == previous.phase) EXPECT_GE(event.done, previous.done);
    else EXPECT_EQ(event, JobEvent::progress(JobPhase::verify, 0, size));
    previous = event;
  }
  const QStringList lines = logLines();
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8("] start: %1 Stick %2 ← debian.iso").arg(identifier).arg(48 * MiB)))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith("] unmountDisk 0: Unmount of all volumes on " + identifier + " was successful"));
  EXPECT_TRUE(lines.last().endsWith("] end: finished"));
}

TEST_F(WriterTest, ADeviceWith4096ByteSectorsIsWrittenInWholeSectors) {
  LoopDevice loop(24 * MiB, false, false, 4096);  // as a 4Kn drive in a USB enclosure
  ASSERT_TRUE(loop.isValid());
  {
    QFile device(loop.device());
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    device.write(QByteArray(MiB * 12, char(0xFF)));
  }
  const StickAuthopen stickAuthopen(loop);
  Consent consent(platform::AuthorizationResult::Kind::authorized, {}, 0);
  const QString identifier = "disk" + loop.sequence();
  const qint64 size = 2 * RawWriter::blockSize + 1000;
  const QString image = randomImage(directory, "debian.iso", size);

  const WriterRun run = runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), stick(identifier, 24 * MiB));
  ASSERT_EQ(run.final(), JobEvent::finished());
  QFile file(image);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = loop.contents(size + 4096 * 2);
  EXPECT_TRUE(written.left(size) == file.readAll());
  EXPECT_EQ(written.mid(size, 4096 - 1000), QByteArray(4096 - 1000, '\0'));  // padded to a whole 4 KiB sector
  EXPECT_EQ(written.mid(size + 4096 - 1000, 100), QByteArray(100, char(0xFF)));  // and no further
}

TEST_F(WriterTest, TheRealAuthopenOpensNothingButRawWholeDisks) {
  const QString authopen = QUORVEL_STAGE_LIBEXEC "/authopen";
  const QStringList refused[] = {
      {"-stdoutpipe", "-extauth", "-o", "2", "/dev/vda"},
      {"-stdoutpipe", "-extauth", "-o", "2", "/etc/passwd"},
      {"-stdoutpipe", "-extauth", "-o", "2", "/dev/rdisk"},
      {"-stdoutpipe", "-extauth", "-o", "2", "/dev/rdisk1/../../etc/passwd"},
      {"-stdoutpipe", "-extauth", "-o", "2", "/dev/rdisk-1"},
      {"-stdoutpipe", "-extauth", "-o", "2", "/dev/rdisk99999999"},
      {"-stdoutpipe", "-extauth", "-o", "0", "/dev/rdisk1"},
      {"-extauth", "-o", "2", "/dev/rdisk1"},
      {},
  };
  for (const QStringList& arguments : refused) {
    const ToolOutput output = runTool(authopen, arguments);
    EXPECT_NE(output.code, 0) << arguments.join(' ').toStdString();
    EXPECT_FALSE(output.text().trimmed().isEmpty()) << arguments.join(' ').toStdString();
  }
}

// Whoever asks, the shipped authopen opens no virtual, internal or system
// disk, and takes only the form the writer sends.
TEST_F(WriterTest, TheRealAuthopenRefusesWhatNoConsentCovers) {
  LoopDevice loop(8 * MiB);
  ASSERT_TRUE(loop.isValid());
  const QString raw = "/dev/rdisk" + loop.sequence();
  const auto open = [&](const QString& program, const QByteArray& input, const QStringList& prefix = {}) {
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const auto process = platform::ChildProcess::start(program, prefix + QStringList{"-stdoutpipe", "-extauth", "-o", "2", raw},
                                                       {.standardOutput = quiet, .writableInput = true});
    ::close(quiet);
    process->writeInputAndClose(input);
    QByteArray errors;
    for (QByteArray chunk = process->readChunk(); !chunk.isEmpty(); chunk = process->readChunk()) errors += chunk;
    return std::pair{process->wait(), QString::fromUtf8(errors)};
  };
  const QByteArray form(32, '\0');
  EXPECT_EQ(open(QUORVEL_STAGE_LIBEXEC "/authopen", form),
            (std::pair{1, "refused: disk" + loop.sequence() + " is an internal disk\n"}));
  // The test-only twin accepts the same loop device as a stick, but still
  // only the writer's form: 32 zero bytes and nothing more.
  const QString loopName = QFileInfo(loop.device()).fileName();
  const QString twin = QUORVEL_TEST_HELPERS "/stick_authopen";
  const QString formRefusal = "refused: no authorization in the form Quorvel sends on standard input\n";
  EXPECT_EQ(open(twin, QByteArray(32, char(0xA5)), {loopName}), (std::pair{1, formRefusal}));
  EXPECT_EQ(open(twin, QByteArray(31, '\0'), {loopName}), (std::pair{1, formRefusal}));
  EXPECT_EQ(open(twin, QByteArray(33, '\0'), {loopName}), (std::pair{1, formRefusal}));
}

TEST_F(WriterTest, SizesAreCheckedBeforeConsentIsAsked) {
  Consent consent(platform::AuthorizationResult::Kind::authorized);
  const UsbDisk disk = stick("disk7", 4 * MiB);
  const struct {
    QString image;
    QString message;
  } cases[] = {
      {randomImage(directory, "big.iso", 4 * MiB + 1), "The ISO file is bigger than the USB stick."},
      {randomImage(directory, "empty.iso", 0), "The ISO file is empty."},
      {directory.filePath("missing.iso"), "Can't open the ISO file."},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(eventTexts(runWriter(std::make_shared<RawWriter>(RawWrite{.image = testCase.image}), disk).events), QStringList{testCase.message});
  }
  EXPECT_EQ(consent.asked, 0);
  EXPECT_FALSE(ran({"unmountDisk", "disk7"}));

  // A refused target is reported with the check's own message.
  tool.answer(info("disk7"), "", 1);
  EXPECT_EQ(runWriter(std::make_shared<RawWriter>(RawWrite{.image = cases[0].image}), disk).final().failureKind(), JobFailure::Kind::stickGone);
}

TEST_F(WriterTest, DismissedOrRefusedConsentLeavesTheDiskAlone) {
  const UsbDisk disk = stick("disk7", 8 * MiB);
  const QString image = randomImage(directory, "x.iso", MiB);
  {
    Consent consent(platform::AuthorizationResult::Kind::cancelled);
    EXPECT_EQ(runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), disk).events,
              QList<JobEvent>{JobEvent::cancelledPassword()});
    EXPECT_TRUE(logLines().last().endsWith("] end: cancelledPassword"));
  }
  {
    Consent consent(platform::AuthorizationResult::Kind::failed, "Authorization failed (-60005)");
    EXPECT_EQ(eventTexts(runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), disk).events),
              QStringList{"Authorization failed (-60005)"});
  }
  EXPECT_FALSE(ran({"unmountDisk", "disk7"}));
  EXPECT_FALSE(ran({"eject", "disk7"}));
}

// A refusal by polkit says why in words a desktop user can act on; what
// pkcheck itself said goes to the log.
TEST_F(WriterTest, PolkitRefusalsSayWhy) {
  const struct {
    int status;
    QString message;
  } cases[] = {
      {1, "You aren't allowed to write USB sticks on this computer. Ask its administrator."},
      {2, "Quorvel couldn't ask for your password: no authentication agent is running. Start Quorvel from your desktop session."},
      {126, "Quorvel couldn't ask for your password: polkit isn't running on this computer. Install or start polkit, then try again."},
      {127, "Quorvel couldn't ask for your password: its polkit policy isn't installed. Install Quorvel under /usr."},
      {4, "Authorization failed (4)"},
  };
  for (const auto& testCase : cases) {
    platform::installConsentProvider([&](const QStringList&, const QString&) {
      auto refusal = platform::AuthorizationResult::failed(QString("Authorization failed (%1)").arg(testCase.status));
      refusal.status = testCase.status;
      refusal.diagnostic = "Action org.quorvel.Quorvel.write-disk is not registered";
      return refusal;
    });
    const StickAccess::Consent result = StickAccess::authorize({"sys.openfile.readwrite./dev/rdisk7"}, "prompt");
    platform::installConsentProvider({});
    const auto* refusal = std::get_if<std::optional<JobFailure>>(&result);
    ASSERT_TRUE(refusal && *refusal);
    EXPECT_EQ(failureText(**refusal), testCase.message);
    EXPECT_TRUE(logLines().last().endsWith(
        QString("] pkcheck %1: Action org.quorvel.Quorvel.write-disk is not registered").arg(testCase.status)));
  }
}

TEST_F(WriterTest, AnUnopenedDeviceIsMountedAgainWithTheToolsReason) {
  Consent consent(platform::AuthorizationResult::Kind::authorized);
  FakeAuthopen authopen;
  const UsbDisk disk = stick("disk7", 8 * MiB);
  tool.answer({"unmountDisk", "disk7"}, "Unmount of disk7 failed: at least one volume could not be unmounted\n", 1);
  tool.answer({"unmountDisk", "force", "disk7"}, "  Forced unmount of all volumes on disk7 was successful\n\n");
  const QString image = randomImage(directory, "x.iso", MiB);
  const QString base = QString::fromUtf8("macOS didn't allow writing to the USB stick.");

  authopen.failWith("busy\n", 1);
  EXPECT_EQ(endText(runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), disk).final()), base + " (busy)");
  // The claim's file first, then the device, each with the one consent's form.
  const QString claimMode = QString::number(O_RDWR | O_CREAT);
  EXPECT_EQ(authopen.calls(),
            (QList<QStringList>{{"-stdoutpipe", "-extauth", "-o", claimMode, "-m", "0600", *platform::claimPath("disk7")},
                                {"-stdoutpipe", "-extauth", "-o", "2", "/dev/rdisk7"}}));
  EXPECT_EQ(authopen.receivedInput(), QByteArray(32, char(0xA5)));
  EXPECT_TRUE(ran({"mountDisk", "disk7"}));
  EXPECT_FALSE(ran({"eject", "disk7"}));
  const QStringList lines = logLines();
  EXPECT_TRUE(lines.join('\n').contains("] unmountDisk 0: Forced unmount of all volumes on disk7 was successful\n["));
  EXPECT_TRUE(lines.join('\n').contains("] authopen 1: busy\\n\n["));  // the tool's text, untrimmed, on one line

  authopen.failWith({}, 1);
  EXPECT_EQ(endText(runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), disk).final()), base);
  authopen.sendWrongControlMessage();
  EXPECT_EQ(endText(runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), disk).final()), base);

  auto locations = platform::locations();
  locations.authopen = "/nonexistent/authopen";
  platform::installLocations(locations);
  EXPECT_EQ(endText(runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), disk).final()), base + " (authopen didn't start)");
}

TEST_F(WriterTest, SmallAndOddSizedImages) {
  Consent consent(platform::AuthorizationResult::Kind::authorized);
  FakeAuthopen authopen;
  struct Case {
    qint64 size;
    qint64 stickSize;
  };
  const Case cases[] = {
      {1000, 8 * MiB},                       // one 1,024-byte write, 1,000 bytes digested
      {RawWriter::blockSize + 1, 8 * MiB},       // a full block, then 1 byte as 512
      {8 * MiB, 8 * MiB},                     // exactly fills the stick
  };
  for (const Case& testCase : cases) {
    FaultStick device(testCase.stickSize, {"--fill", "255"});
    ASSERT_TRUE(device.isValid());
    authopen.openFile(device.path());
    const UsbDisk disk = stick("disk7", testCase.stickSize);
    const QString image = randomImage(directory, "odd.iso", testCase.size);
    const WriterRun run = runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), disk);
    ASSERT_EQ(run.final(), JobEvent::finished()) << testCase.size;
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(device.contents(0, testCase.size) == file.readAll());
    const qint64 padded = (testCase.size + 511) / 512 * 512;
    EXPECT_EQ(device.contents(testCase.size, padded - testCase.size), QByteArray(padded - testCase.size, '\0'));
    EXPECT_EQ(device.contents(padded, 512), QByteArray(std::min<qint64>(512, testCase.stickSize - padded), char(255)));
    const QList<JobEvent> writes = run.progress(JobPhase::write);
    EXPECT_EQ(writes.first(), JobEvent::progress(JobPhase::write, 0, testCase.size));
    EXPECT_LE(writes.last().done, testCase.size);
  }
}

TEST_F(WriterTest, DeviceFaultsEndWithTheirMessagesAndNoEject) {
  Consent consent(platform::AuthorizationResult::Kind::authorized);
  FakeAuthopen authopen;
  const qint64 eight = 8 * MiB;
  const auto writeFailed = [](const char* megabytes, int error) {
    return fill(L("Writing failed at %lld MB (%@). Try another USB port or stick."),
                {megabytes, QString::fromLocal8Bit(std::strerror(error))});
  };
  const struct {
    QStringList faults;
    QStringList messages;  // any one of them
    std::optional<qint64> region;  // the block the job names as where the stick failed
  } cases[] = {
      {{"--fail-write-at", QString::number(eight)}, {writeFailed("8", EIO)}, eight},
      {{"--short-write-at", QString::number(eight + 4096)}, {writeFailed("8", EIO)}, eight},
      // Pulled once 8 MiB arrived: with writes in flight, the blocks that
      // arrive after that need not be the third and fourth of the image.
      {{"--vanish-after", QString::number(eight)},
       {writeFailed("8", ENODEV), writeFailed("4", ENODEV), writeFailed("0", ENODEV)}, std::nullopt},
      {{"--fail-read-at", QString::number(eight + 100)}, {fill(L("Reading back failed at %lld MB."), {"8"})}, eight},
      {{"--corrupt-read-at", QString::number(eight + 12345)}, {checkFailed}, eight},
      // A counterfeit (claims 32 MiB, holds 8): what went past 8 MiB landed on the first block.
      {{"--capacity", QString::number(eight)}, {checkFailed}, 0},
  };
  const QString image = randomImage(directory, "faults.iso", 20 * MiB);
  for (const auto& testCase : cases) {
    FaultStick device(32 * MiB, testCase.faults);
    ASSERT_TRUE(device.isValid());
    authopen.openFile(device.path());
    tool.clearCalls();
    const auto writer = std::make_shared<RawWriter>(RawWrite{.image = image});
    const WriterRun run = runWriter(writer, stick("disk7", 32 * MiB));
    EXPECT_EQ(run.final().kind, JobEvent::Kind::failed);
    if (testCase.region) {
      EXPECT_EQ(run.final().failedRegion, (StickRegion{*testCase.region, RawWriter::blockSize})) << testCase.faults.join(' ').toStdString();
    }
    EXPECT_TRUE(testCase.messages.contains(endText(run.final())))
        << testCase.faults.join(' ').toStdString() << ": " << endText(run.final()).toStdString();
    EXPECT_EQ(std::count_if(run.events.begin(), run.events.end(), [](const JobEvent& e) { return e.isFinal(); }), 1);
    EXPECT_FALSE(ran({"eject", "disk7"}));
    EXPECT_FALSE(ran({"mountDisk", "disk7"}));
  }
}

// Each of many sticks sharing one read holds smaller blocks of its own, so
// their memory stays bounded: the stick is written and checked the same, and
// a difference is named to its smaller block.
TEST_F(WriterTest, ManySticksSharingAReadWriteInSmallerBlocks) {
  Consent consent(platform::AuthorizationResult::Kind::authorized);
  FakeAuthopen authopen;
  const QString image = randomImage(directory, "shared.iso", 5 * MiB + 300);
  const qint64 corruptAt = 3 * MiB + 5;
  for (const bool corrupt : {false, true}) {
    FaultStick device(16 * MiB, corrupt ? QStringList{"--corrupt-read-at", QString::number(corruptAt)} : QStringList{});
    ASSERT_TRUE(device.isValid());
    authopen.openFile(device.path());
    auto opened = SharedImage::open(image, 1);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<SharedImage>>(opened));
    const auto writer = std::make_shared<RawWriter>(RawWrite{.image = image},
                                                     SharedSource{std::get<std::shared_ptr<SharedImage>>(opened)->reader(0), 64});
    const WriterRun run = runWriter(writer, stick("disk7", 16 * MiB));
    if (!corrupt) {
      ASSERT_EQ(run.final(), JobEvent::finished());
      QFile file(image);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_TRUE(device.contents(0, file.size()) == file.readAll());
    } else {
      EXPECT_EQ(run.final().kind, JobEvent::Kind::failed);
      const qint64 block = RawWriter::sharedMemory / 64 / 2;  // two blocks for each of 64 sticks
      EXPECT_EQ(run.final().failedRegion, (StickRegion{corruptAt / block * block, block}));
    }
  }
}

// Several writes are in flight: one that fails names its own block (the
// lowest that failed), the blocks before it are on the stick, and no write
// starts once the failure is known; only those already on their way end.
TEST_F(WriterTest, AFailedWriteBehindBlocksInFlightStopsThere) {
  Consent consent(platform::AuthorizationResult::Kind::authorized);
  FakeAuthopen authopen;
  const qint64 failing = 3 * RawWriter::blockSize;
  FaultStick device(72 * MiB, {"--fill", "255", "--fail-write-at", QString::number(failing),
                               "--stall-write-at", QString::number(2 * RawWriter::blockSize)});
  ASSERT_TRUE(device.isValid());
  authopen.openFile(device.path());
  const QString image = randomImage(directory, "ahead.iso", 64 * MiB);
  const WriterRun run = runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), stick("disk7", 72 * MiB));
  EXPECT_EQ(endText(run.final()), fill(L("Writing failed at %lld MB (%@). Try another USB port or stick."),
                                                  {"12", QString::fromLocal8Bit(std::strerror(EIO))}));
  QFile file(image);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(device.contents(0, failing) == file.read(failing));
  // In flight at most: the writes beside the failed one, and those the other
  // writers took while it was still under way.
  const qint64 untouched = failing + 2 * BlockWrite::writesInFlight * RawWriter::blockSize;
  EXPECT_EQ(device.contents(untouched, 64 * MiB - untouched), QByteArray(64 * MiB - untouched, char(255)));
}

// Two jobs on one stick never both run, whatever starts them: the second
// fails at once and touches nothing; the first writes its image. The claim
// is given back with the job's end.
// A stick pulled mid-write says so, rather than naming the system's error.
TEST_F(WriterTest, APulledStickSaysSo) {
  Consent consent(platform::AuthorizationResult::Kind::authorized);
  FakeAuthopen authopen;
  // Slow enough that the main thread has heard the write begin before the stick goes, however busy the machine.
  FaultStick device(32 * MiB, {"--fill", "255", "--vanish-after", QString::number(16 * MiB), "--bytes-per-second", "20000000"});
  ASSERT_TRUE(device.isValid());
  authopen.openFile(device.path());
  const QString image = randomImage(directory, "pulled.iso", 24 * MiB);
  const WriterRun run = runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), stick("disk7", 32 * MiB), [this](const JobEvent& event) {
    // Gone from the system once the write has begun, as a pulled stick is.
    if (event == JobEvent::progress(JobPhase::write, 0, 24 * MiB))
      tool.answer(info("disk7"), "Could not find disk: disk7\n", 1);
  });
  EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::stickRemoved);
}

TEST_F(WriterTest, OneJobAStickMachineWide) {
  Consent consent(platform::AuthorizationResult::Kind::authorized);
  FakeAuthopen authopen;
  FaultStick device(16 * MiB, {"--fill", "255", "--stall-write-at", "0"});
  ASSERT_TRUE(device.isValid());
  authopen.openFile(device.path());
  const QString image = randomImage(directory, "first.iso", 12 * MiB);
  const UsbDisk disk = stick("disk7", 16 * MiB);

  auto first = std::make_shared<RawWriter>(RawWrite{.image = image});
  std::optional<JobEvent> firstEnd;
  first->start(disk, [&](const JobEvent& event) {
    if (event.isFinal()) firstEnd = event;
  });
  // The first job is under way (its first write held by the stick).
  QElapsedTimer waited;
  waited.start();
  while (!tool.calls().contains(QStringList{"unmountDisk", "disk7"}) && waited.elapsed() < 10'000) QThread::msleep(20);
  const qsizetype callsBefore = tool.calls().size();
  const QString second = randomImage(directory, "second.iso", 4 * MiB);
  for (const std::shared_ptr<StickJob>& job : {std::shared_ptr<StickJob>(std::make_shared<RawWriter>(RawWrite{.image = second})),
                                               std::shared_ptr<StickJob>(std::make_shared<WindowsWriter>(WindowsWrite{.image = second}))}) {
    EXPECT_EQ(runWriter(job, disk).events,
              QList{JobEvent::failed(JobFailure::Kind::stickBusy)});
  }
  EXPECT_EQ(tool.calls().size(), callsBefore);  // the second jobs asked nothing

  while (!firstEnd && waited.elapsed() < 60'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(firstEnd, JobEvent::finished());
  QFile file(image);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(device.contents(0, 12 * MiB) == file.readAll());
  // Free again: a later job gets past the claim.
  EXPECT_NE(runWriter(std::make_shared<RawWriter>(RawWrite{.image = image}), disk).final().failureKind(), JobFailure::Kind::stickBusy);
}

TEST_F(WriterTest, StopsAtTheNextCheckPointOfEachPass) {
  FakeAuthopen authopen;
  const QString image = randomImage(directory, "stop.iso", 12 * MiB);

  // Stopped while the password dialog is up: ends before the first block,
  // saying the stick is as it was.
  {
    FaultStick device(16 * MiB, {"--fill", "255"});
    authopen.openFile(device.path());
    auto writer = std::make_shared<RawWriter>(RawWrite{.image = image});
    platform::installConsentProvider([writer](const QStringList&, const QString&) {
      writer->cancel();
      return platform::AuthorizationResult::authorized(
          std::make_shared<platform::Authorization>(nullptr, platform::Authorization::ExternalForm{}));
    });
    const WriterRun run = runWriter(writer, stick("disk7", 16 * MiB));
    platform::installConsentProvider({});
    EXPECT_EQ(run.events.size(), 1);
  EXPECT_EQ(run.events.last().failureKind(), JobFailure::Kind::stoppedUntouched);
    EXPECT_EQ(device.contents(0, 4096), QByteArray(4096, char(255)));  // nothing written
    EXPECT_FALSE(ran({"unmountDisk", "disk7"}));
  }
  Consent consent(platform::AuthorizationResult::Kind::authorized);
  // Stopped during the write pass: whole blocks up to the check point (and
  // those in flight then) are written, nothing after them.
  {
    const QString longer = randomImage(directory, "stop-writing.iso", 40 * MiB);
    FaultStick device(48 * MiB, {"--fill", "255", "--stall-write-at", QString::number(RawWriter::blockSize)});
    authopen.openFile(device.path());
    auto writer = std::make_shared<RawWriter>(RawWrite{.image = longer});
    const WriterRun run = runWriter(writer, stick("disk7", 48 * MiB), [&](const JobEvent& event) {
      if (event.kind == JobEvent::Kind::progress && event.done > 0) {
        writer->cancel();
        writer->cancel();  // twice changes nothing
      }
    });
    EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::stoppedIncomplete);
    QFile file(longer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray expected = file.readAll();
    const QByteArray onStick = device.contents(0, 40 * MiB);
    qsizetype written = 0;
    while (written < onStick.size() && onStick[written] == expected[written]) ++written;
    EXPECT_EQ(written % RawWriter::blockSize, 0);
    EXPECT_GE(written, RawWriter::blockSize);
    EXPECT_LE(written, (1 + BlockWrite::writesInFlight) * RawWriter::blockSize);
    EXPECT_EQ(onStick.mid(written), QByteArray(40 * MiB - written, char(255)));
    writer->cancel();  // after the final event: nothing happens
  }
  // Stopped during the check pass.
  {
    FaultStick device(16 * MiB, {"--stall-first-read-ms", "1500"});
    authopen.openFile(device.path());
    auto writer = std::make_shared<RawWriter>(RawWrite{.image = image});
    const WriterRun run = runWriter(writer, stick("disk7", 16 * MiB), [&](const JobEvent& event) {
      if (event == JobEvent::progress(JobPhase::verify, 0, 12 * MiB)) writer->cancel();
    });
    EXPECT_EQ(run.final().failureKind(), JobFailure::Kind::stoppedInCheck);
    EXPECT_FALSE(ran({"eject", "disk7"}));
  }
}

TEST(WriterEvents, FinalEventsRenderForTheLog) {
  EXPECT_EQ(logRendering(JobEvent::finished()), "finished");
  EXPECT_EQ(logRendering(JobEvent::cancelledPassword()), "cancelledPassword");
  // The failure's data, every field that is set; texts quoted whole on one line.
  EXPECT_EQ(logRendering(JobEvent::failed(JobFailure::of(JobFailure::Kind::checkFailed, QString::fromUtf8("a\\b\"c'd\te\nf\rg") + QChar(0) + "h — ü"))),
            QString::fromUtf8("failed(checkFailed detail=\"a\\\\b\\\"c\\'d\\te\\nf\\rg\\0h — ü\")"));
  JobFailure onStick{.kind = JobFailure::Kind::writeFailed, .onStick = true, .offset = 12582912, .error = 5};
  EXPECT_EQ(logRendering(JobEvent::failed(onStick)), "failed(writeFailed onStick offset=12582912 error=5)");
  StickVerdict fake{.kind = StickVerdict::Kind::fake, .realCapacity = 2048, .claimedSize = 8192};
  EXPECT_TRUE(logRendering(JobEvent::failed(JobFailure::of(JobFailure::Kind::stickTest), fake))
                  .startsWith("failed(stickTest verdict=fake capacity=2048 "));
}

// Disk images in each container, decompressed as they are written: the stick
// holds the image byte for byte, and the check covers exactly its bytes.
TEST_F(WriterTest, CompressedImagesAreWrittenAndChecked) {
  LoopDevice loop(64 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickAuthopen stickAuthopen(loop);
  Consent consent(platform::AuthorizationResult::Kind::authorized, {}, 0);
  const UsbDisk disk = stick("disk" + loop.sequence(), 64 * MiB);
  QFile original(QUORVEL_TEST_IMAGES "/disk-gpt.img");
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray image = original.readAll();
  const qint64 size = image.size();

  for (const char* name : {"disk-gpt.img.xz", "disk-gpt.img.gz", "disk-gpt.img.bz2", "disk-gpt.img.zst", "disk-gpt.zip"}) {
    SCOPED_TRACE(name);
    {
      QFile device(loop.device());
      ASSERT_TRUE(device.open(QIODevice::WriteOnly));
      device.write(QByteArray(size + MiB, char(0xEE)));
    }
    const QString path = QUORVEL_TEST_IMAGES "/" + QString::fromLatin1(name);
    const WriterRun run = runWriter(std::make_shared<RawWriter>(RawWrite{.image = path, .diskImage = true}), disk);
    ASSERT_EQ(run.final(), JobEvent::finished());
    const QByteArray written = loop.contents(size + 512);
    EXPECT_TRUE(written.left(size) == image);
    EXPECT_EQ(written.mid(size, 512), QByteArray(512, char(0xEE)));  // not one byte more
    EXPECT_TRUE(run.events.contains(JobEvent::progress(JobPhase::verify, 0, size)));
    // Progress counts what reached the stick; bzip2 records no size, so its
    // share comes from the file read, which is said as such.
    const bool sizeless = QByteArray(name).endsWith(".bz2");
    const QList<JobEvent> writes = run.progress(JobPhase::write);
    ASSERT_FALSE(writes.isEmpty());
    for (const JobEvent& event : writes) {
      EXPECT_EQ(event.total, sizeless ? 0 : size);
      EXPECT_LE(event.done, size);
      EXPECT_EQ(event.fileTotal, sizeless ? QFileInfo(path).size() : 0);
      EXPECT_LE(event.fileDone, event.fileTotal);
    }
    if (sizeless && writes.size() > 1) {
      EXPECT_GT(writes.last().done, writes.last().fileDone);  // the image outgrows its file
    }
  }
}

TEST_F(WriterTest, DamagedOrOversizedCompressedImagesNeverEndWell) {
  LoopDevice loop(16 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickAuthopen stickAuthopen(loop);
  Consent consent(platform::AuthorizationResult::Kind::authorized, {}, 0);
  const QString identifier = "disk" + loop.sequence();
  const UsbDisk disk = stick(identifier, 16 * MiB);
  // A few KB that expand to 64 MiB: the xz index says so; bzip2 doesn't.
  const QString zeros = directory.filePath("zeros");
  const ToolOutput made = runTool("/bin/bash", {"-c", "cd '" + directory.path() +
                                                        "' && head -c 64M /dev/zero | tee >(xz -1 > bomb.img.xz) | "
                                                        "bzip2 -1 > bomb.img.bz2; cp '" QUORVEL_TEST_IMAGES
                                                        "/disk-gpt.img.gz' cut.img.gz && truncate -s 2M cut.img.gz && "
                                                        "head -c 100000 /dev/urandom > inner.img && "
                                                        "tar -cf - inner.img | xz -0 > packed.tar.xz && "
                                                        "xz -0 -k inner.img && zip -q zipped.zip inner.img.xz && "
                                                        "gzip -c inner.img | xz -0 > twice.img.xz && "
                                                        "gzip -c inner.img | gzip > twice.img.gz"});
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  EXPECT_LT(QFileInfo(directory.filePath("bomb.img.xz")).size(), 64 * 1024);

  // Known from the container: refused before anything is asked or touched.
  EXPECT_EQ(eventTexts(runWriter(std::make_shared<RawWriter>(RawWrite{.image = directory.filePath("bomb.img.xz"), .diskImage = true}), disk).events),
            QStringList{"The image is bigger than the USB stick."});
  EXPECT_EQ(consent.asked, 0);

  // Found at the stick's end, or where the damage begins.
  const auto ofImage = [](ImageFailure::Kind kind, const QString& detail) {
    JobFailure failure = JobFailure::ofImage({kind, detail});
    failure.diskImage = true;
    return failure;
  };
  JobFailure tooBig = JobFailure::of(JobFailure::Kind::imageTooBig);
  tooBig.diskImage = true;
  const struct {
    const char* image;
    JobFailure failure;
  } cases[] = {
      {"bomb.img.bz2", tooBig},
      {"cut.img.gz", ofImage(ImageFailure::Kind::damaged, "gzip data ends too early")},
      // A tar stream inside: not one byte of it reaches the stick.
      {"packed.tar.xz", ofImage(ImageFailure::Kind::archive, "tar")},
      // Compressed twice: never the inner container's bytes written as the image.
      {"zipped.zip", ofImage(ImageFailure::Kind::compressedTwice, "xz")},
      {"twice.img.xz", ofImage(ImageFailure::Kind::compressedTwice, "gzip")},
      {"twice.img.gz", ofImage(ImageFailure::Kind::compressedTwice, "gzip")},
  };
  for (const auto& testCase : cases) {
    const WriterRun run = runWriter(std::make_shared<RawWriter>(RawWrite{.image = directory.filePath(testCase.image), .diskImage = true}), disk);
    EXPECT_EQ(run.final(), JobEvent::failed(testCase.failure)) << testCase.image << ": " << endText(run.final()).toStdString();
    EXPECT_TRUE(run.progress(JobPhase::verify).isEmpty()) << testCase.image;
  }
  EXPECT_FALSE(loop.contents(1024).contains("ustar"));
  EXPECT_FALSE(loop.contents(16).startsWith("\xFD" "7zXZ"));
  EXPECT_FALSE(loop.contents(16).startsWith("\x1F\x8B"));
  // The inspection says so before anything is asked.
  for (const char* image : {"zipped.zip", "twice.img.xz"}) {
    const auto info = ImageInfo::inspect(QUrl::fromLocalFile(directory.filePath(image)));
    ASSERT_TRUE(info && info->problem) << image;
    EXPECT_EQ(info->problem->kind, ImageFailure::Kind::compressedTwice) << image;
  }
  EXPECT_FALSE(ran({"eject", identifier}));
  // An ISO keeps its own words.
  EXPECT_EQ(endText(runWriter(std::make_shared<RawWriter>(RawWrite{.image = directory.filePath("cut.img.gz")}), disk).final()),
            "The image is damaged (gzip data ends too early).");
}

// The file is read once. A digest given before the start is checked on the very bytes the
// write reads (the file as the decoder takes it, or the decompressed image),
// in either algorithm: a file changed since it was checked, or a download
// that doesn't match, never ends "finished".
TEST_F(WriterTest, TheBytesWrittenAreTheBytesChecked) {
  LoopDevice loop(16 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickAuthopen stickAuthopen(loop);
  Consent consent(platform::AuthorizationResult::Kind::authorized, {}, 0);
  const UsbDisk disk = stick("disk" + loop.sequence(), 16 * MiB);
  const QString image = randomImage(directory, "disk.img", 3 * RawWriter::blockSize + 77);
  const auto digestOf = [](const QString& path, QCryptographicHash::Algorithm algorithm) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), algorithm).toHex() : QByteArray();
  };
  ASSERT_EQ(runTool("/bin/sh", {"-c", "cd '" + directory.path() + "' && gzip -k disk.img && zip -q disk.zip disk.img"}).code, 0);

  auto writer = std::make_shared<RawWriter>(RawWrite{.image = image, .diskImage = true});
  ASSERT_EQ(runWriter(writer, disk).final(), JobEvent::finished());

  using Of = ExpectedDigest::Of;
  const QString changed = "The image file changed while it was written.";
  const QString mismatch = "The image doesn't match its checksum: the download is damaged or was changed. Download it again.";
  for (const char* name : {"disk.img", "disk.img.gz", "disk.zip"}) {
    const QString path = directory.filePath(name);
    for (const auto algorithm : {DigestAlgorithm::sha256, DigestAlgorithm::sha512}) {
      const auto hash = algorithm == DigestAlgorithm::sha256 ? QCryptographicHash::Sha256 : QCryptographicHash::Sha512;
      const QByteArray ofFile = digestOf(path, hash);
      const QByteArray ofContent = digestOf(image, hash);
      const QByteArray other(ofFile.size(), '0');
      const struct {
        ExpectedDigest expected;
        QString outcome;  // empty: finished
      } cases[] = {
          {{algorithm, ofFile, Of::file, true}, {}},
          {{algorithm, ofContent, Of::content, false}, {}},
          {{algorithm, ofFile, Of::either, false}, {}},
          {{algorithm, ofContent, Of::either, false}, {}},
          // Seen matching before, different now: the file changed.
          {{algorithm, other, Of::file, true}, changed},
          {{algorithm, other, Of::file, false}, mismatch},
          {{algorithm, other, Of::content, false}, mismatch},
          {{algorithm, other, Of::either, false}, mismatch},
      };
      for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(name) + " " + toText(algorithm).toStdString() + " of " +
                     std::to_string(int(testCase.expected.of)) + " " + testCase.expected.digest.left(8).toStdString());
        writer = std::make_shared<RawWriter>(RawWrite{.image = path, .diskImage = true, .expected = testCase.expected});
        const JobEvent final = runWriter(writer, disk).final();
        EXPECT_EQ(endText(final), testCase.outcome.isEmpty() ? QString("finished") : testCase.outcome);
      }
    }
  }
}

// A compressed ISO whose loader lies past what the inspection decompresses:
// the inspection says it can't tell, the write judges the loader on the
// written stick, and its end says what it found before its done words.
TEST_F(WriterTest, ALoaderPastTheInspectionsLookIsJudgedOnTheStick) {
  const qint64 padding = ImageInfo::compressedLookLimit + 8 * MiB;
  const ToolOutput made = runTool("/bin/sh", {"-c", "set -e; cd '" + directory.path() + "'; mkdir -p tree/EFI/BOOT; "
                                                    // Files are laid out in their names' order: the padding first.
                                                    "head -c " + QString::number(padding) + " /dev/urandom > tree/AAA.bin; "
                                                    "cp /usr/lib/grub/x86_64-efi-signed/grubx64.efi.signed tree/EFI/BOOT/BOOTX64.EFI; "
                                                    "xorriso -as mkisofs -quiet -o late.iso tree 2>/dev/null; "
                                                    "xz -0 -T2 -k late.iso"});
  ASSERT_EQ(made.code, 0) << made.text().toStdString();
  const QString packed = directory.filePath("late.iso.xz");
  // The look is told as it goes, up to its end.
  std::vector<int> looked;
  const auto info = ImageInfo::inspect(QUrl::fromLocalFile(packed), [&looked](int percent) { looked.push_back(percent); });
  ASSERT_TRUE(info);
  EXPECT_EQ(info->secureBoot, SecureBoot::unknown);
  EXPECT_TRUE(info->bootJudgedByWrite);
  ASSERT_GT(looked.size(), 4u);
  EXPECT_TRUE(std::is_sorted(looked.begin(), looked.end()));
  EXPECT_EQ(looked.back(), 100);

  LoopDevice loop(padding + 32 * MiB);
  ASSERT_TRUE(loop.isValid());
  const StickAuthopen stickAuthopen(loop);
  Consent consent(platform::AuthorizationResult::Kind::authorized, {}, 0);
  const auto writer = std::make_shared<RawWriter>(RawWrite{.image = packed, .judgeBoot = info->bootJudgedByWrite});
  const WriterRun run = runWriter(writer, stick("disk" + loop.sequence(), padding + 32 * MiB));
  ASSERT_EQ(run.final().kind, JobEvent::Kind::finished) << endText(run.final()).toStdString();
  // Debian's GRUB alone: no Microsoft signature, so Secure Boot PCs refuse it.
  EXPECT_EQ(run.final().judgedBoot, (JudgedBoot{SecureBoot::unsigned_, false}));
  EXPECT_TRUE(judgedBootText(run.final()).startsWith("\u26A0\uFE0F This ISO isn't signed for Secure Boot."))
      << judgedBootText(run.final()).toStdString();
}
