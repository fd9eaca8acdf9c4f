// SPDX-License-Identifier: GPL-3.0-or-later
// The stick test beside f3probe, the field's reference for fake and failing
// sticks, on the same fault sticks under loop devices: the same finding and
// capacity, and where they part (one bad block), ours the right one.
#include "core/jobs/StickTester.h"
#include "core/system/ToolRunner.h"

#include "FaultStick.h"
#include "LoopStick.h"
#include "TestFiles.h"
#include "WriterRun.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::fakes;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// What f3probe printed: its verdict line and the usable size in bytes.
struct F3Verdict {
  QString news;
  qint64 usable = -1;
};

F3Verdict f3probe(const QString& device) {
  const ToolOutput out = runTool("/usr/bin/f3probe", {"--destructive", device});
  const QString text = out.text();
  F3Verdict verdict;
  const auto news = QRegularExpression(R"((?:Good|Bad) news: The device `[^']*' (.*))").match(text);
  if (news.hasMatch()) verdict.news = news.captured(1);
  const auto usable = QRegularExpression(R"(\*Usable\* size: .* \((\d+) blocks\))").match(text);
  const auto block = QRegularExpression(R"(Physical block size: .* \(2\^(\d+) Bytes\))").match(text);
  if (usable.hasMatch() && block.hasMatch()) verdict.usable = usable.captured(1).toLongLong() << block.captured(1).toInt();
  return verdict;
}

bool within(qint64 value, qint64 truth, double share) {
  return std::abs(static_cast<double>(value - truth)) <= share * static_cast<double>(truth);
}

}  // namespace

// f3probe takes a stick whose real part is smaller than what it writes to
// find a cache (about 1 GB) for a damaged one; real fakes hold gigabytes,
// so the counterfeit here holds 2 GiB of the 8 it claims.
TEST(StickTesterBesideF3probe, SameVerdictAndCapacity) {
  const struct {
    const char* what;
    qint64 size;
    QStringList options;
    StickVerdict::Kind ours;
    const char* theirs;  // the end of f3probe's verdict line
    qint64 capacity;     // what the stick really holds (or where it fails)
    qint64 theirUsable;  // what f3probe finds usable
  } sticks[] = {
      {"honest", 1024 * MiB, {}, StickVerdict::Kind::passed, "is the real thing", 1024 * MiB, 1024 * MiB},
      {"counterfeit", 8192 * MiB, {"--capacity", QString::number(2048 * MiB)}, StickVerdict::Kind::fake,
       "is a counterfeit of type wraparound", 2048 * MiB, 2048 * MiB},
      // A counterfeit that serves its latest 256 MiB of writes from a cache.
      {"counterfeit with a cache", 8192 * MiB, {"--capacity", QString::number(2048 * MiB), "--cache", QString::number(256 * MiB)},
       StickVerdict::Kind::fake, "is a counterfeit of type wraparound", 2048 * MiB, 2048 * MiB},
      {"dropping writes", 1024 * MiB, {"--drop-writes-from", QString::number(512 * MiB)}, StickVerdict::Kind::failing, "is a counterfeit of type limbo", 512 * MiB, 512 * MiB},
      // Where the two part: one bad block. f3probe doesn't read it back
      // (its probes lie elsewhere), and a write it refuses ends its probe.
      {"a read error at 512 MiB", 1024 * MiB, {"--fail-read-at", QString::number(512 * MiB)},
       StickVerdict::Kind::failing, "is the real thing", 512 * MiB, 1024 * MiB},
      {"a write error at 512 MiB", 1024 * MiB, {"--fail-write-at", QString::number(512 * MiB)},
       StickVerdict::Kind::failing, "is damaged", 512 * MiB, 0},
  };
  for (const auto& stick : sticks) {
    SCOPED_TRACE(stick.what);
    FaultStick device(stick.size, stick.options);
    ASSERT_TRUE(device.isValid());
    LoopStick loop(device.path());
    ASSERT_TRUE(loop.isValid());
    ASSERT_EQ(loop.disk().size, stick.size);

    const WriterRun run = runWriter(std::make_shared<StickTester>(), loop.disk());
    if (stick.ours == StickVerdict::Kind::passed) {
      EXPECT_EQ(run.final().kind, JobEvent::Kind::finished) << endText(run.final()).toStdString();
    } else {
      // The verdict comes as data: its figure is read, not parsed out of words.
      ASSERT_TRUE(run.final().verdict);
      const StickVerdict& verdict = *run.final().verdict;
      EXPECT_EQ(verdict.kind, stick.ours);
      EXPECT_EQ(verdict.claimedSize, stick.size);
      const qint64 figure = stick.ours == StickVerdict::Kind::fake ? verdict.realCapacity : verdict.failingAt;
      EXPECT_TRUE(within(figure, stick.capacity, 0.01)) << figure;
    }

    const F3Verdict theirs = f3probe(loop.device());
    EXPECT_EQ(theirs.news, stick.theirs);
    EXPECT_TRUE(within(theirs.usable, stick.theirUsable, 0.01)) << theirs.usable;
  }
}
