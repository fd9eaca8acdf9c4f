// SPDX-License-Identifier: GPL-3.0-or-later
// One Disks::list call against the fake disk tool: four candidate sticks on a
// Mac whose system sits in an APFS container. Reports wall time per call and
// disk tool runs per call (expected: 1 + 2 + 2 + 1 + 4 = 10).
#include "core/disks/Disks.h"

#include "FakeDiskTool.h"


#include <benchmark/benchmark.h>

using namespace quorvel;
using quorvel::fakes::FakeDiskTool;
using quorvel::fakes::xmlPlist;

namespace {

QStringList info(const QString& target) { return {"info", "-plist", target}; }

void answerFourSticks(FakeDiskTool& tool) {
  QVariantList external;
  for (int number = 4; number <= 7; ++number) {
    external.append(QVariantMap{
        {"DeviceIdentifier", QString("disk%1").arg(number)},
        {"Partitions", QVariantList{QVariantMap{{"DeviceIdentifier", QString("disk%1s1").arg(number)},
                                                {"VolumeName", QString("STICK%1").arg(number)}}}}});
    tool.answer(info(QString("disk%1").arg(number)),
                xmlPlist(fakes::externalDiskInfo(qint64(16'000'000'000) * number, "Flash Drive Media")));
  }
  tool.answer({"list", "-plist", "external", "physical"}, xmlPlist(QVariantMap{{"AllDisksAndPartitions", external}}));
  tool.answerWithFixture({"list", "-plist"}, "list.plist");
  tool.answerWithFixture(info("/"), "info-root.plist");
  tool.answerWithFixture(info("/System/Volumes/Data"), "info-data.plist");
  tool.answerWithFixture(info("disk0s2"), "info-disk0s2.plist");
}

void DisksListFourSticks(benchmark::State& state) {
  FakeDiskTool tool;
  answerFourSticks(tool);
  qsizetype listed = 0;
  for (auto _ : state) listed = Disks::list().size();
  if (listed != 4) state.SkipWithError("expected four sticks");
  state.counters["runs_per_call"] =
      static_cast<double>(tool.calls().size()) / static_cast<double>(state.iterations());
}
BENCHMARK(DisksListFourSticks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
