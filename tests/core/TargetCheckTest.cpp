// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/TargetCheck.h"
#include "core/words/JobWords.h"
#include "core/jobs/RawWriter.h"

#include "FakeDiskTool.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorvel;
using quorvel::fakes::FakeDiskTool;
using quorvel::fakes::xmlPlist;

namespace {

// Calls checkTarget for one remembered stick while a fake disk tool plays the machine, and
// compares the refusal, or its absence, with the expected one. The tool needs its answers before
// the check, both for the stick and for the disks the system lives on. Most cases start from an
// answer describing the right stick and alter a few keys, so that a refusal can be traced to them.
// The recorded calls show what was asked, or that nothing was.
QStringList info(const QString& target) { return {"info", "-plist", target}; }

// The size must match the tool's answer to the byte: one of 31,914,983,425 is already refused as a
// changed stick.
const UsbDisk stick{.id = "disk4", .name = "Cruzer Fit", .size = 31'914'983'424, .volumes = {"UNTITLED"}, .bus = "USB"};

// The system lives on disk0 under an APFS container, as on a real Mac.
void answerSystem(FakeDiskTool& tool) {
  tool.answerWithFixture(info("/"), "info-root.plist");
  tool.answerWithFixture(info("/System/Volumes/Data"), "info-data.plist");
  tool.answerWithFixture(info("disk0s2"), "info-disk0s2.plist");
}

// The base answer that the tests alter. A check that preferred "Size" would see 1 byte here and
// refuse the stick as changed.
QVariantMap stickInfo() {
  QVariantMap info = fakes::externalDiskInfo(31'914'983'424);
  info.insert("Size", qint64(1));  // "TotalSize" is the one that counts
  return info;
}

}  // namespace

// A refusal in the words the window shows.
std::optional<QString> said(const std::optional<JobFailure>& refusal) {
  // No refusal stays an empty optional, so a check that passed can't be mistaken for one that
  // refused with an empty text.
  return refusal ? std::optional(failureText(*refusal)) : std::nullopt;
}

TEST(CheckDisk, PassesARealStickAfterTheSpecifiedRuns) {
  FakeDiskTool tool;
  answerSystem(tool);
  tool.answerWithFixture(info("disk4"), "info-disk4.plist");
  EXPECT_EQ(checkTarget(stick), std::nullopt);
  // The disk and the system's paths are asked about all at once, so only
  // what was asked counts, not in which order.
  QList<QStringList> calls = tool.calls();
  // disk0s2 stands here twice because both system paths lead to it and each is followed
  // separately. Sorting keeps duplicates, so asking only once would fail the comparison.
  QList<QStringList> expected{info("disk4"), info("/"), info("disk0s2"), info("/System/Volumes/Data"), info("disk0s2")};
  std::sort(calls.begin(), calls.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(calls, expected);
}

TEST(CheckDisk, IdentifiersThatAreNotWholeDisksAreRefusedWithoutRunningTheTool) {
  FakeDiskTool tool;
  // disk0 is refused although it has the form of a whole disk. The trailing space and newline
  // demand that the entire text is matched; in many regular expressions a plain $ would let the
  // newline through.
  for (const char* identifier : {"disk4s1", "disk0", "", "disk", "Disk4", "disk4 ", "disk4\n", "/dev/disk4", "disk-1", "rdisk4"}) {
    UsbDisk disk = stick;
    disk.id = identifier;
    EXPECT_EQ(said(checkTarget(disk)), QString("Not a whole disk: ") + identifier);
  }
  EXPECT_TRUE(tool.calls().isEmpty());
}

TEST(CheckDisk, RefusalsInTheirOrder) {
  struct Case {
    const char* what;
    QVariantMap changes;
    QStringList removals;
    // nullptr: the check passes.
    const char* message;
  };
  // "Internal" must be a real boolean false: missing or the number 0 is refused.
  // "VirtualOrPhysical" is more lenient: missing or of another type, it passes. "Size" stands in
  // only when "TotalSize" is missing, not when it is there with the wrong type.
  const Case cases[] = {
      {"Internal missing", {}, {"Internal"}, "disk4 is an internal disk — refused."},
      {"Internal true", {{"Internal", true}}, {}, "disk4 is an internal disk — refused."},
      {"Internal as number", {{"Internal", 0}}, {}, "disk4 is an internal disk — refused."},
      {"WholeDisk missing", {}, {"WholeDisk"}, "disk4 is not a whole disk — refused."},
      {"WholeDisk false", {{"WholeDisk", false}}, {}, "disk4 is not a whole disk — refused."},
      {"virtual", {{"VirtualOrPhysical", "Virtual"}}, {}, "disk4 is not a physical disk — refused."},
      {"VirtualOrPhysical not text", {{"VirtualOrPhysical", 3}}, {}, nullptr},
      {"VirtualOrPhysical missing", {}, {"VirtualOrPhysical"}, nullptr},
      {"other size", {{"TotalSize", qint64(31'914'983'425)}}, {},
       "The USB stick changed. Nothing was written — pick it again."},
      {"no size", {}, {"TotalSize", "Size"}, "The USB stick changed. Nothing was written — pick it again."},
      {"TotalSize not a number", {{"TotalSize", "x"}, {"Size", qint64(31'914'983'424)}}, {},
       "The USB stick changed. Nothing was written — pick it again."},
      {"Size when TotalSize is missing", {{"Size", qint64(31'914'983'424)}}, {"TotalSize"}, nullptr},
      {"size as real", {{"TotalSize", 31'914'983'424.0}}, {}, nullptr},
      // Several failures: only the first is reported.
      {"internal, partition and virtual", {{"Internal", true}, {"WholeDisk", false}, {"VirtualOrPhysical", "Virtual"}},
       {}, "disk4 is an internal disk — refused."},
      {"partition of another size", {{"WholeDisk", false}, {"TotalSize", 5}}, {},
       "disk4 is not a whole disk — refused."},
  };
  for (const Case& testCase : cases) {
    FakeDiskTool tool;
    answerSystem(tool);
    QVariantMap answer = stickInfo();
    for (const QString& key : testCase.removals) answer.remove(key);
    // Overwrites keys already in the answer. For "Size when TotalSize is missing", the loop above
    // drops "TotalSize" and this turns the "Size" of 1 into the real one, so the check passes.
    answer.insert(testCase.changes);
    tool.answer(info("disk4"), xmlPlist(answer));
    const auto expected = testCase.message ? std::optional(QString::fromUtf8(testCase.message)) : std::nullopt;
    EXPECT_EQ(said(checkTarget(stick)), expected) << testCase.what;
  }
}

TEST(CheckDisk, AStickThatIsGoneOrAnsweredBadly) {
  // The second answer describes the right stick but comes with exit code 1, so the code alone must
  // discard it. The third is a well-formed plist, but a list where a dictionary is needed.
  const std::pair<QByteArray, int> answers[] = {
      {"Could not find disk: disk4\n", 1},
      {fakes::fixture("diskutil/info-disk4.plist"), 1},
      {xmlPlist(QVariantList{}), 0},
      {"garbage", 0},
  };
  for (const auto& [output, code] : answers) {
    FakeDiskTool tool;
    answerSystem(tool);
    tool.answer(info("disk4"), output, code);
    EXPECT_EQ(checkTarget(stick), JobFailure::of(JobFailure::Kind::stickGone));
    // Asked once, beside the system's disks; nothing else is done.
    EXPECT_EQ(tool.calls().count(info("disk4")), 1);
  }
}

TEST(CheckDisk, ADiskThatNowHoldsTheSystemIsRefused) {
  {
    FakeDiskTool tool;
    tool.answer(info("/"), xmlPlist(QVariantMap{{"ParentWholeDisk", "disk4"}}));
    tool.answer(info("disk4"), xmlPlist(stickInfo()));
    EXPECT_EQ(said(checkTarget(stick)), QString::fromUtf8("disk4 holds this computer's system — refused."));
  }
  {
    FakeDiskTool tool;
    // The parent named here is disk3, so comparing only that with disk4 would let the stick pass.
    // The way to the refusal goes through the physical store: disk4s2, whose parent is disk4.
    tool.answer(info("/System/Volumes/Data"),
                xmlPlist(QVariantMap{{"ParentWholeDisk", "disk3"},
                                     {"APFSPhysicalStores", QVariantList{QVariantMap{{"APFSPhysicalStore", "disk4s2"}}}}}));
    tool.answer(info("disk4s2"), xmlPlist(QVariantMap{{"ParentWholeDisk", "disk4"}}));
    tool.answer(info("disk4"), xmlPlist(stickInfo()));
    EXPECT_EQ(said(checkTarget(stick)), QString::fromUtf8("disk4 holds this computer's system — refused."));
  }
}
