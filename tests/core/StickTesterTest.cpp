// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/StickTester.h"
#include "core/words/ByteCount.h"
#include "core/jobs/RawWriter.h"

#include "FakeAuthopen.h"
#include "FakeDiskTool.h"
#include "FaultStick.h"
#include "TestFiles.h"
#include "WriterRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

// Binary, unlike the sizes in the verdict texts, where 64,000,000,000 bytes read as 64 GB.
constexpr qint64 MiB = 1024 * 1024;

}  // namespace

TEST(StickTester, ProbesCoverBothEndsAndEveryPowerOfTwo) {
  const std::vector<qint64> offsets = probeOffsets(64'000'000'000, 4096);
  EXPECT_EQ(offsets.front(), 0);
  // Rounded down to whole blocks, then one block back: the last place a full block fits.
  // 64,000,000,000 is exactly 15,625,000 blocks of 4096, so the last probe lies at 63,999,995,904.
  EXPECT_EQ(offsets.back(), 64'000'000'000 / 4096 * 4096 - 4096);
  // 1 GiB and 32 GiB, each with the block just before it, so that a real capacity ending there has
  // a probe on either side. The shift needs qint64, as 1 << 35 doesn't fit an int. The binary
  // search relies on the order that is only checked afterwards, so an unsorted list can show up
  // here first.
  for (const qint64 power : {qint64{1} << 30, qint64{1} << 35})
    for (const qint64 offset : {power - 4096, power}) EXPECT_TRUE(std::ranges::binary_search(offsets, offset)) << offset;
  EXPECT_TRUE(std::ranges::is_sorted(offsets));
  EXPECT_LT(offsets.size(), 200u);  // a few seconds even at stick speeds
  // A block is only itself: not at another place, not for another run or disk.
  const QByteArray nonce(16, 'n');
  // Offset, disk and nonce all go into the block; reading it back gives the offset only when disk
  // and nonce are the ones it was made with.
  const QByteArray block = probeBlock(1 << 20, "disk7", nonce, 4096);
  EXPECT_EQ(probeOffsetOf(block, "disk7", nonce), 1 << 20);
  EXPECT_EQ(probeOffsetOf(block, "disk8", nonce), std::nullopt);
  EXPECT_EQ(probeOffsetOf(block, "disk7", QByteArray(16, 'm')), std::nullopt);
  QByteArray torn = block;
  // One flipped bit close to the end of the 4096 bytes: the check has to cover the whole block,
  // not just a header at its start.
  torn[4000] = char(torn[4000] ^ 1);
  EXPECT_EQ(probeOffsetOf(torn, "disk7", nonce), std::nullopt);
  // Zeros, as a stick that lost a write may return, must not pass for the probe at offset 0.
  EXPECT_EQ(probeOffsetOf(QByteArray(4096, '\0'), "disk7", nonce), std::nullopt);
}

// Fault sticks, each judged as the user reads it.
TEST(StickTester, TellsFakeFailingSlowAndSoundSticks) {
  const auto n = [](qint64 value) { return QString::number(value); };
  using Kind = StickVerdict::Kind;
  // Verdicts are given by position: kind, real capacity, place of failure. Thus {Kind::failing, 0,
  // 100 * MiB} has no real capacity, and {} is a passed stick. The claimed size is left out, since
  // the loop fills it in from the row's size.
  const struct {
    const char* what;
    qint64 size;
    QStringList options;
    StickVerdict expected;
    // The region handed to the tester for a closer look, as offset and length: {150 MiB, 4 MiB}
    // holds the bad reads that begin 12 KiB into it.
    std::optional<StickRegion> weakSpot = std::nullopt;
  } sticks[] = {
      {"honest", 256 * MiB, {}, {}},
      {"counterfeit holding 64 MiB", 256 * MiB, {"--capacity", n(64 * MiB)}, {Kind::fake, 64 * MiB}},
      {"counterfeit holding 100 MiB", 256 * MiB, {"--capacity", n(100 * MiB)}, {Kind::fake, 100 * MiB}},
      {"dropping writes from 100 MiB", 256 * MiB, {"--drop-writes-from", n(100 * MiB)}, {Kind::failing, 0, 100 * MiB}},
      // A fault stick fails one place only: where a probe lands.
      {"a read error at 128 MiB", 256 * MiB, {"--fail-read-at", n(128 * MiB)}, {Kind::failing, 0, 128 * MiB}},
      {"a write error at 64 MiB", 256 * MiB, {"--fail-write-at", n(64 * MiB)}, {Kind::failing, 0, 64 * MiB}},
      // Counterfeits that serve their latest writes from a cache.
      {"counterfeit with a 1 MiB cache", 1024 * MiB, {"--capacity", n(256 * MiB), "--cache", n(1 * MiB)}, {Kind::fake, 256 * MiB}},
      {"counterfeit with a 64 MiB cache", 1024 * MiB, {"--capacity", n(256 * MiB), "--cache", n(64 * MiB)}, {Kind::fake, 256 * MiB}},
      {"counterfeit with a 256 MiB cache", 1024 * MiB, {"--capacity", n(256 * MiB), "--cache", n(256 * MiB)}, {Kind::fake, 256 * MiB}},
      {"honest, with a cache", 256 * MiB, {"--cache", n(64 * MiB)}, {}},
      // A lasting bad spot where the write's check failed: between the spread probes, found there.
      {"bad reads at 150 MiB", 256 * MiB, {"--corrupt-reads-from", n(150 * MiB + 4096 * 3), "--corrupt-reads-bytes", n(64 * 1024)},
       {Kind::failing, 0, 150 * MiB + 4096 * 3}, StickRegion{150 * MiB, 4 * MiB}},
      {"slow", 16 * MiB, {"--bytes-per-second", n(1'500'000)}, {Kind::slow}},
  };
  FakeAuthopen authopen;
  FakeDiskTool tool;
  tool.answer({"unmountDisk", "disk7"}, "Unmount of all volumes on disk7 was successful\n");
  for (const auto& stick : sticks) {
    SCOPED_TRACE(stick.what);
    tool.answer({"info", "-plist", "disk7"}, xmlPlist(externalDiskInfo(stick.size)));
    // Restore's erase, for a stick that passed.
    tool.answer({"eraseDisk", "FAT32", "USB STICK", "MBRFormat", "disk7"}, "Finished erase on disk7\n");
    tool.answer({"info", "-plist", "disk7s1"}, xmlPlist(QVariantMap{{"MountPoint", "/media/USB STICK"}, {"Size", stick.size}}));
    // Drops the calls of the row before: the erase after the honest first stick would otherwise
    // still be listed when the counterfeit after it is checked.
    tool.clearCalls();
    const UsbDisk disk{.id = "disk7", .name = "Stick", .size = stick.size, .bus = "USB"};
    FaultStick device(stick.size, stick.options);
    ASSERT_TRUE(device.isValid());
    // Has to be set before each run, as the device of the last row is gone with its loop pass.
    authopen.openFile(device.path());
    const WriterRun run = runWriter(std::make_shared<StickTester>(stick.weakSpot), disk);
    // A pass is judged by its event and claimed size, a slow stick by the start of its text, since
    // the measured speed that follows varies, and a fake or failing one by the whole text.
    if (stick.expected.kind == Kind::passed) {
      EXPECT_EQ(run.final().kind, JobEvent::Kind::finished) << endText(run.final()).toStdString();
      EXPECT_EQ(run.final().verdict.value_or(StickVerdict{}).claimedSize, stick.size);
    } else if (stick.expected.kind == Kind::slow) {
      EXPECT_EQ(run.final().kind, JobEvent::Kind::failed);
      EXPECT_TRUE(endText(run.final()).startsWith("This stick is very slow: it writes only ")) << endText(run.final()).toStdString();
    } else {
      // The expected text comes from verdictText itself, so this compares what was found, not the
      // wording. The wording is pinned by the literal sentences after the loop.
      StickVerdict expected = stick.expected;
      expected.claimedSize = stick.size;
      EXPECT_EQ(endText(run.final()), verdictText(expected));
    }
    // Sound (or only slow) sticks are left as Restore leaves them; fake and failing ones alone.
    const bool sound = stick.expected.kind == Kind::passed || stick.expected.kind == Kind::slow;
    // Compared as a bool, so it works both ways: a sound stick without the erase fails, and so
    // does a fake or failing one with it.
    EXPECT_EQ(tool.calls().contains(QStringList{"eraseDisk", "FAT32", "USB STICK", "MBRFormat", "disk7"}), sound);
  }
  EXPECT_EQ(verdictText({.kind = StickVerdict::Kind::fake, .realCapacity = 7'800'000'000, .claimedSize = 64'000'000'000}),
            QString("This stick is fake: it holds only about 7.8 GB of the 64 GB it claims. Don't use it for anything."));
  EXPECT_EQ(verdictText({.kind = StickVerdict::Kind::failing, .failingAt = 2'100'000'000, .claimedSize = 64'000'000'000}),
            QString("This stick loses data at around 2.1 GB. It's failing."));
}

// A lasting bad spot between the spread probes: the write's check fails
// there, names the block, and the test offered next finds the spot.
TEST(StickTester, FindsTheBadSpotAWritesCheckFailedOn) {
  const qint64 size = 256 * MiB;
  // Block-aligned, 12 KiB past 150 MiB, so the place the tester names can equal it exactly:
  // 157,298,688.
  const qint64 bad = 150 * MiB + 3 * 4096;
  FakeAuthopen authopen;
  FakeDiskTool tool;
  tool.answer({"info", "-plist", "disk7"}, xmlPlist(externalDiskInfo(size)));
  tool.answer({"unmountDisk", "disk7"}, "Unmount of all volumes on disk7 was successful\n");
  const UsbDisk disk{.id = "disk7", .name = "Stick", .size = size, .bus = "USB"};
  // Only reads are spoiled, over 16 blocks of 4096 bytes. Writing there succeeds, and the fault
  // shows only when the data is read back.
  FaultStick device(size, {"--corrupt-reads-from", QString::number(bad), "--corrupt-reads-bytes", "65536"});
  ASSERT_TRUE(device.isValid());
  authopen.openFile(device.path());
  QTemporaryDir directory;
  // 160 MiB, so that the write and its check reach the bad spot at 150 MiB while the image still
  // fits the 256 MiB stick.
  const auto writer = std::make_shared<RawWriter>(RawWrite{.image = randomImage(directory, "disk.iso", 160 * MiB)});
  const JobEvent written = runWriter(writer, disk).final();
  ASSERT_EQ(written.kind, JobEvent::Kind::failed);
  const std::optional<StickRegion> region = written.failedRegion;
  ASSERT_TRUE(region);
  // 150 MiB and 12 KiB rounded down to a multiple of 4 MiB: 37 * 4 MiB is 148 MiB, and the region
  // runs to 152 MiB.
  EXPECT_EQ(region->offset, 148 * MiB);  // the 4 MiB block that holds it
  // Run on the same device with the region just reported. The verdict has to name the first bad
  // block, not the start of the region 2 MiB before it.
  const WriterRun test = runWriter(std::make_shared<StickTester>(region), disk);
  EXPECT_EQ(endText(test.final()), verdictText({.kind = StickVerdict::Kind::failing, .failingAt = bad, .claimedSize = size}));
}

// The full test: every block written with its own tag and read back.
TEST(StickTester, TheFullTestReadsEveryBlock) {
  // Kept small, since the full test writes and reads all of it for each row.
  const qint64 size = 64 * MiB;
  using Kind = StickVerdict::Kind;
  const auto n = [](qint64 value) { return QString::number(value); };
  // In the last row's expected values a single bad byte costs its whole block: 10 MiB + 5 is put
  // down as 10 MiB, and usable is 64 MiB less 4 KiB and 1 MiB, 66,056,192 bytes.
  const struct {
    const char* what;
    QStringList options;
    StickVerdict expected;
  } sticks[] = {
      {"honest, with a cache", {"--cache", n(16 * MiB)}, {}},
      {"counterfeit holding 16 MiB, with a cache", {"--capacity", n(16 * MiB), "--cache", n(8 * MiB)}, {Kind::fake, 16 * MiB}},
      // Two bad stretches, one a byte, one a megabyte: what is left is said.
      {"two bad stretches",
       {"--corrupt-read-at", n(10 * MiB + 5), "--corrupt-reads-from", n(40 * MiB), "--corrupt-reads-bytes", n(1 * MiB)},
       {.kind = Kind::failing, .failingAt = 10 * MiB, .usable = size - 4096 - 1 * MiB, .badRegions = 2}},
  };
  // The rows share one size, so the answers are given once, before the loop.
  FakeAuthopen authopen;
  FakeDiskTool tool;
  tool.answer({"info", "-plist", "disk7"}, xmlPlist(externalDiskInfo(size)));
  tool.answer({"unmountDisk", "disk7"}, "Unmount of all volumes on disk7 was successful\n");
  tool.answer({"eraseDisk", "FAT32", "USB STICK", "MBRFormat", "disk7"}, "Finished erase on disk7\n");
  tool.answer({"info", "-plist", "disk7s1"}, xmlPlist(QVariantMap{{"MountPoint", "/media/USB STICK"}, {"Size", size}}));
  const UsbDisk disk{.id = "disk7", .name = "Stick", .size = size, .bus = "USB"};
  for (const auto& stick : sticks) {
    SCOPED_TRACE(stick.what);
    FaultStick device(size, stick.options);
    ASSERT_TRUE(device.isValid());
    authopen.openFile(device.path());
    // No weak spot to start from; Kind::full picks the pass over all blocks instead of the spread
    // probes.
    const WriterRun run = runWriter(std::make_shared<StickTester>(std::nullopt, StickTester::Kind::full), disk);
    EXPECT_EQ(run.final().kind, stick.expected.kind == Kind::passed ? JobEvent::Kind::finished : JobEvent::Kind::failed);
    // Failed runs have to carry a verdict too, and the check below dereferences it.
    ASSERT_TRUE(run.final().verdict);
    EXPECT_EQ(run.final().verdict->kind, stick.expected.kind);
    // Progress through both passes, each to the whole stick.
    EXPECT_FALSE(run.progress(JobPhase::write).isEmpty());
    // Counted against the claimed size, also for the counterfeit: its verify pass starts at 0 of
    // 64 MiB, not of the 16 MiB it holds.
    EXPECT_EQ(run.progress(JobPhase::verify).first(), JobEvent::progress(JobPhase::verify, 0, size));
  }
  // More than one bad region brings the longer wording, which also says how much held; a single
  // place gets the short sentence checked in the test of the fault sticks.
  EXPECT_EQ(verdictText({.kind = Kind::failing, .failingAt = 10'000'000, .usable = 60'000'000, .badRegions = 3, .claimedSize = 64'000'000}),
            QString("This stick loses data in several places, the first at around 10 MB: only 60 MB of its 64 MB held what "
                    "was written. It's failing."));
}
