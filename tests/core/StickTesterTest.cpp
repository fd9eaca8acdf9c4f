// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/StickTester.h"
#include "core/ByteCount.h"

#include "FakeAuthopen.h"
#include "FakeDiskTool.h"
#include "FaultStick.h"
#include "WriterRun.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;

}  // namespace

TEST(StickTester, ProbesCoverBothEndsAndEveryPowerOfTwo) {
  const std::vector<qint64> offsets = probeOffsets(64'000'000'000, 4096);
  EXPECT_EQ(offsets.front(), 0);
  EXPECT_EQ(offsets.back(), 64'000'000'000 / 4096 * 4096 - 4096);
  for (const qint64 power : {qint64{1} << 30, qint64{1} << 35})
    for (const qint64 offset : {power - 4096, power}) EXPECT_TRUE(std::ranges::binary_search(offsets, offset)) << offset;
  EXPECT_TRUE(std::ranges::is_sorted(offsets));
  EXPECT_LT(offsets.size(), 200u);  // a few seconds even at stick speeds
  // A block is only itself: not at another place, not for another run or disk.
  const QByteArray nonce(16, 'n');
  const QByteArray block = probeBlock(1 << 20, "disk7", nonce, 4096);
  EXPECT_EQ(probeOffsetOf(block, "disk7", nonce), 1 << 20);
  EXPECT_EQ(probeOffsetOf(block, "disk8", nonce), std::nullopt);
  EXPECT_EQ(probeOffsetOf(block, "disk7", QByteArray(16, 'm')), std::nullopt);
  QByteArray torn = block;
  torn[4000] = char(torn[4000] ^ 1);
  EXPECT_EQ(probeOffsetOf(torn, "disk7", nonce), std::nullopt);
  EXPECT_EQ(probeOffsetOf(QByteArray(4096, '\0'), "disk7", nonce), std::nullopt);
}

// Fault sticks of 256 MiB claimed, each judged as the user reads it.
TEST(StickTester, TellsFakeFailingAndSoundSticks) {
  const qint64 size = 256 * MiB;
  const struct {
    const char* what;
    QStringList options;
    StickVerdict expected;
  } sticks[] = {
      {"honest", {}, {}},
      {"counterfeit holding 64 MiB", {"--capacity", QString::number(64 * MiB)}, {StickVerdict::Kind::fake, 64 * MiB, 0}},
      {"counterfeit holding 100 MiB", {"--capacity", QString::number(100 * MiB)}, {StickVerdict::Kind::fake, 100 * MiB, 0}},
      {"dropping writes from 100 MiB", {"--drop-writes-from", QString::number(100 * MiB)}, {StickVerdict::Kind::failing, 0, 100 * MiB}},
      // A fault stick fails one place only: where a probe lands.
      {"a read error at 128 MiB", {"--fail-read-at", QString::number(128 * MiB)}, {StickVerdict::Kind::failing, 0, 128 * MiB}},
      {"a write error at 64 MiB", {"--fail-write-at", QString::number(64 * MiB)}, {StickVerdict::Kind::failing, 0, 64 * MiB}},
  };
  FakeAuthopen authopen;
  FakeDiskTool tool;
  tool.answer({"info", "-plist", "disk7"}, xmlPlist(externalDiskInfo(size)));
  tool.answer({"unmountDisk", "disk7"}, "Unmount of all volumes on disk7 was successful\n");
  const UsbDisk disk{.id = "disk7", .name = "Stick", .size = size, .bus = "USB"};
  for (const auto& stick : sticks) {
    SCOPED_TRACE(stick.what);
    FaultStick device(size, stick.options);
    ASSERT_TRUE(device.isValid());
    authopen.openFile(device.path());
    const WriterRun run = runWriter(std::make_shared<StickTester>(), {}, disk);
    EXPECT_EQ(run.final(), stick.expected.kind == StickVerdict::Kind::passed
                               ? WriterEvent::finished()
                               : WriterEvent::failed(verdictText(stick.expected, size)));
  }
  EXPECT_EQ(verdictText({StickVerdict::Kind::fake, 7'800'000'000, 0}, 64'000'000'000),
            QString("This stick is fake: it holds only about 7.8 GB of the 64 GB it claims. Don't use it for anything."));
  EXPECT_EQ(verdictText({StickVerdict::Kind::failing, 0, 2'100'000'000}, 64'000'000'000),
            QString("This stick loses data at around 2.1 GB. It's failing."));
}
